#!/usr/bin/env bash
# Builds relerr, runs it on the shipped example and shows the table it wrote.
# Usage: bash scripts/run_example.sh [build-dir]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRELERR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target relerr -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
cd "$build"
printf '%s\n' "$here/examples/u238_capture.dat" u238_capture.out | ./relerr
echo "--- u238_capture.out:"
cat u238_capture.out
