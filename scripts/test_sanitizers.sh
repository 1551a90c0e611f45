#!/usr/bin/env bash
# The unit and end-to-end tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build directory of their own, the
# tracebacks once more with the stack laid out as without the sanitizer's
# use-after-return check, then the shipped example run under valgrind's
# memcheck on a plain build.
# Usage: bash scripts/test_sanitizers.sh [build-dir]   (default
# build/sanitizers; the plain build for valgrind goes to <build-dir>/valgrind)
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
build="$(stage_build_dir sanitizers "${1:-}")"

need_packages cmake g++ make libgtest-dev valgrind
# abort_on_error stays off here: a sanitizer report ends the run with status
# 1, which no test expects, rather than with an abort signal that the
# program's own handlers could turn into something that looks like a result.
sanitizer_environment

configure_and_build "$build" -DRELERR_BUILD_TESTS=ON -DRELERR_SANITIZE=ON
ctest --test-dir "$build" --output-on-failure -j "$build_jobs"

# The tracebacks once more, the default one at a failure of each statement
# kind among them, with every frame's locals on the real stack: the run
# above keeps them on the sanitizer's own stack (to see a use after return),
# so the red zones that lie right above the return addresses which the stack
# walk passes are only there in this run.
RELERR_TEST_TMP="$build/tests/e2e_tmp" ASAN_OPTIONS="$ASAN_OPTIONS:detect_stack_use_after_return=0" \
  "$build/tests/e2e_tests" --gtest_filter='traceback_run.*:long_form.*:missing_input.*'

# memcheck on the shipped example, names from a file: no error and nothing
# definitely lost (a sanitizer build cannot run under valgrind, so a plain one).
plain="$build/valgrind"
configure_and_build "$plain" --target relerr
work="$plain/run"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cp "$here/examples/u238_capture.dat" "$work/in.dat"
printf 'in.dat\nout.dat\n' >"$work/names.txt"
(cd "$work" && FOR_ACCEPT=names.txt valgrind --quiet --error-exitcode=99 --leak-check=full \
  --errors-for-leak-kinds=definite --show-leak-kinds=definite "$plain/relerr" >/dev/null)
cmp "$work/out.dat" "$here/examples/u238_capture.expected"
echo "valgrind memcheck: the shipped example ran clean"
