#!/usr/bin/env bash
# The unit and end-to-end tests built with ThreadSanitizer in a build
# directory of their own. The console-event thread runs beside the main
# thread in every run of the program, so the whole suite runs, the terminal
# and lifecycle tests and the gate's tests among them; any report of the
# sanitizer fails the test that met it (halt_on_error: the program ends with
# status 66 and the report on its error stream, which no test expects).
# Usage: bash scripts/test_tsan.sh [build-dir]   (default build/tsan)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/tsan}"
jobs="${RELERR_JOBS:-$(nproc 2>/dev/null || echo 2)}"

source "$here/fuzz/common.sh"
install_missing_packages cmake g++ make libgtest-dev

# The program turns fault signals into its own diagnostics, which the tests
# check: the sanitizer keeps its hands off them. Reports of calls that are
# not safe in a signal handler stay on.
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:report_signal_unsafe=1:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:allow_user_segv_handler=1:second_deadlock_stack=1"

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRELERR_TSAN=ON >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
