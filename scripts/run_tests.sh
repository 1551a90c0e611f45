#!/usr/bin/env bash
# Builds relerr and runs every test: the Windows build's end-to-end suite
# under Wine, the sanitizer build, the short fuzz run, and last the unit and
# end-to-end tests of the native build. Installs missing packages when run
# as root. Usage: bash scripts/run_tests.sh [build-dir]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$here/build}")"
jobs="$(nproc 2>/dev/null || echo 2)"

echo "=== native build"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"

echo "=== Windows build under Wine"
RELERR_WIN_BUILD="$build-win" bash "$here/scripts/test_windows.sh" "$build"

for stage in test_sanitizers test_tsan fuzz_short; do
  if [ -f "$here/scripts/$stage.sh" ]; then
    echo "=== $stage"
    bash "$here/scripts/$stage.sh" "$build-$stage"
  fi
done

echo "=== native tests"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
