#!/usr/bin/env bash
# The native build with its unit and end-to-end tests through ctest, which
# need nothing beyond the compiler and GoogleTest. The other stages that
# drive a program with the end-to-end suite take theirs from this build.
# Usage: bash scripts/test_native.sh [build-dir]   (default build/native)
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
build="$(stage_build_dir native "${1:-}")"
need_packages cmake g++ make libgtest-dev

# Every option this build relies on is set here, whatever the cache holds
# from an earlier configuration of the same directory.
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRELERR_BUILD_TESTS=ON -DRELERR_SANITIZE=OFF -DRELERR_TSAN=OFF -DRELERR_FUZZ=OFF -DRELERR_WERROR=ON
cmake --build "$build" -j "$build_jobs"
ctest --test-dir "$build" --output-on-failure -j "$build_jobs"
