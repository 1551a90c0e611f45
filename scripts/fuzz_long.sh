#!/usr/bin/env bash
# Long fuzzing runs, for a developer machine or a nightly job rather than
# every CI run. Usage:
#   bash scripts/fuzz_long.sh [target|all] [seconds] [build-dir] [jobs]
# target: scan_integer, scan_real, real_field, read_file, program, or all
# (default; the targets then run side by side for the same time); seconds
# default 3600; build-dir default build/fuzz-long; jobs: libFuzzer worker
# processes per target (default 1). The work corpus in the build directory
# grows from run to run; a crash stops its target and is left in
# fuzz-artifacts/ with the log in fuzz-logs/. Reproduce one with:
# build/fuzz-long/fuzz/fuzz_TARGET CRASH-FILE; then add it to
# tests/fuzz_regressions/.
set -euo pipefail
source "$(cd "$(dirname "$0")/.." && pwd)/fuzz/common.sh"

which="${1:-all}"
seconds="${2:-3600}"
build="$(stage_build_dir fuzz-long "${3:-}")"
jobs="${4:-1}"

fuzz_build "$build"
fuzz_environment
targets="$which"
[ "$which" = all ] && targets="$fuzz_targets"

extra=()
[ "$jobs" -gt 1 ] && extra=(-jobs="$jobs" -workers="$jobs")
pids=()
for t in $targets; do
  fuzz_run "$build" "$t" -max_total_time="$seconds" "${extra[@]}" &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit "$status"
