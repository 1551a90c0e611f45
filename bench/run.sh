#!/usr/bin/env bash
# Builds the benchmarks (Release, in their own build directory) and runs
# them: the conversions against the C library, then the end-to-end run
# against the floor. Not part of the test suite.
# Usage: bash bench/run.sh [build-dir]     (default build/benchmarks in the project)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$here/build/benchmarks}")"

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DRELERR_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" \
  --target relerr relerr_bench relerr_floor relerr_launch >/dev/null
# Each comparison runs interleaved with its partner, five times; read the
# medians.
"$build/bench/relerr_bench" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_min_time=0.2
python3 "$here/bench/e2e.py" --build "$build"
