#!/usr/bin/env bash
# Builds relerr, runs it on the shipped example and shows the table it wrote.
# Usage: bash scripts/run_example.sh [build-dir]   (default build/)
# The program keeps the first 80 characters of a typed name, so it is run
# in the build directory on a copy of the example, with short names.
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
build="$(realpath -m "${1:-$here/build}")"

need_packages cmake g++ make

# Only the program is built, so GoogleTest is not needed.
user_build "$build" --target relerr >/dev/null
cd "$build"
cp "$here/examples/u238_capture.dat" u238_capture.dat
printf '%s\n' u238_capture.dat u238_capture.out | ./relerr
echo "--- $build/u238_capture.out:"
cat u238_capture.out
