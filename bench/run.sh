#!/usr/bin/env bash
# Builds the benchmarks (Release, in their own build directory) and runs
# them: the conversions against the C library, then the end-to-end run
# against the floor, the start-up (new output file and re-run) and, with
# valgrind, the instructions a point, in all and by part. Not part of the
# test suite.
# Usage: bash bench/run.sh [build-dir] [e2e.py option...]
#   build-dir  default build/benchmarks in the project
#   options    passed to bench/e2e.py, e.g. --rounds 7 (see its --help)
# Environment: RELERR_JOBS (parallel jobs of the build).
set -euo pipefail
source "$(cd "$(dirname "$0")/.." && pwd)/scripts/common.sh"
build="$(realpath -m "${1:-$here/build/benchmarks}")"
shift $(($# > 0 ? 1 : 0))
need_packages cmake g++ make libbenchmark-dev python3

# Release with debugging information, which changes no instruction of the
# code, so that callgrind can count the instructions by source file.
user_build "$build" -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O3 -DNDEBUG -g" \
  -DRELERR_BUILD_BENCH=ON --target relerr relerr_bench relerr_floor relerr_launch >/dev/null
# What the figures were measured on: they move with the machine.
compiler="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")"
echo "$(date -u '+%Y-%m-%d %H:%M UTC'): $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)," \
  "$(nproc) processors, $(uname -sr), $("$compiler" --version | head -n 1)"
echo "load average (1, 5, 15 minutes) before: $(cut -d ' ' -f 1-3 /proc/loadavg)"
# Each comparison runs interleaved with its partner, five times; the
# medians of each pair and their ratio are printed last.
"$build/bench/relerr_bench" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 \
  --benchmark_out="$build/conversions.json" --benchmark_out_format=json
python3 "$here/bench/pairs.py" "$build/conversions.json"
python3 "$here/bench/e2e.py" --build "$build" "$@"
echo "load average (1, 5, 15 minutes) after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
