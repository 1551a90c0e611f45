#!/usr/bin/env bash
# The unit and end-to-end tests built with ThreadSanitizer in a build
# directory of their own. On POSIX the program itself runs on one thread:
# console signals are caught on the main thread, which acts on them at its
# next wait or statement. What runs on two threads is the I/O gate, closed
# by the thread that ends the run while statements of another may be inside
# (on Windows the console-event thread; the gate's unit tests close it from
# a second thread), and the fault-signal handler, which passes a fault
# signal that the system handed to another thread on to the main thread.
# The whole suite runs, the terminal and lifecycle tests and the gate's
# tests among them, with the checks of calls that are not safe in a signal
# handler on; any report of the sanitizer fails the test that met it
# (halt_on_error: the program ends with status 66 and the report on its
# error stream, which no test expects).
# Usage: bash scripts/test_tsan.sh [build-dir]   (default build/tsan)
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
build="$(stage_build_dir tsan "${1:-}")"
need_packages cmake g++ make libgtest-dev

# The program turns fault signals into its own diagnostics, which the tests
# check: the sanitizer keeps its hands off them. Reports of calls that are
# not safe in a signal handler stay on.
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:report_signal_unsafe=1:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:allow_user_segv_handler=1:second_deadlock_stack=1"

configure_and_build "$build" -DRELERR_BUILD_TESTS=ON -DRELERR_TSAN=ON
ctest --test-dir "$build" --output-on-failure -j "$build_jobs" --timeout 300
