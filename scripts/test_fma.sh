#!/usr/bin/env bash
# Builds the unit tests for an x86-64 processor with fused multiply-add
# (-mfma) and with CMAKE_CXX_FLAGS that ask for contraction
# (-ffp-contract=fast), and runs them: the project's -ffp-contract=off must
# keep every a*b+c of the conversions two roundings, so the scans give the
# same bits as everywhere else. Also checks every compile command of the
# build, the benchmarks and the exhaustive check included, for the flag.
# The tests run only where the processor has FMA; elsewhere the stage
# builds and checks the flags, and says that it ran nothing.
# Usage: bash scripts/test_fma.sh [build-dir]   (default build/fma)
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
build="$(stage_build_dir fma "${1:-}")"
need_packages cmake g++ make libgtest-dev libbenchmark-dev

configure_and_build "$build" -DRELERR_BUILD_TESTS=ON -DRELERR_BUILD_BENCH=ON -DRELERR_EXHAUSTIVE=ON \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "-DCMAKE_CXX_FLAGS=-mfma -ffp-contract=fast" \
  --target unit_tests relerr_bench exhaustive_output
bash "$here/scripts/check_compile_flags.sh" "$build"
if ! grep -qw fma /proc/cpuinfo 2>/dev/null; then
  echo "test_fma.sh: this processor has no FMA: the unit tests were built, not run"
  exit 0
fi
"$build/tests/unit_tests" --gtest_brief=1
