#!/usr/bin/env bash
# The native build with its unit and end-to-end tests through ctest, which
# need nothing beyond the compiler and GoogleTest. The other stages that
# drive a program with the end-to-end suite take theirs from this build.
# Usage: bash scripts/test_native.sh [build-dir]   (default build/native)
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
build="$(stage_build_dir native "${1:-}")"
need_packages cmake g++ make libgtest-dev

native_build "$build"
ctest --test-dir "$build" --output-on-failure -j "$build_jobs"
