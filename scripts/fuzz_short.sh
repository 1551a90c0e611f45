#!/usr/bin/env bash
# The short, deterministic fuzz run for CI: builds the fuzz targets (clang,
# libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer), replays every
# input of tests/fuzz_regressions/, then fuzzes each target from the
# checked-in seed corpus with a fixed seed and a fixed number of runs
# (about a minute in all).
# Usage: bash scripts/fuzz_short.sh [build-dir]   (default build/fuzz)
# Long runs: scripts/fuzz_long.sh.
set -euo pipefail
source "$(cd "$(dirname "$0")/.." && pwd)/fuzz/common.sh"
build="$(stage_build_dir fuzz "${1:-}")"

fuzz_build "$build"
fuzz_environment

# Replays: each file once through its target.
for dir in "$here"/tests/fuzz_regressions/*/; do
  target="$(basename "$dir")"
  files=("$dir"*)
  [ -e "${files[0]}" ] || continue
  "$build/fuzz/fuzz_$target" -runs=1 "${files[@]}" >"$build/replay-$target.log" 2>&1 || {
    echo "regression replay failed for $target (see $build/replay-$target.log)"
    exit 1
  }
  echo "replayed ${#files[@]} regression input(s) through $target"
done

# A fresh work corpus every time, so that the run is the same each time.
rm -rf "$build/fuzz-work"
status=0
runs_of() {
  case "$1" in
    scan_integer) echo 2000000 ;;
    scan_real) echo 1000000 ;;
    real_field) echo 1000000 ;;
    read_file) echo 50000 ;;
    program) echo 600 ;;
  esac
}
for t in $fuzz_targets; do
  fuzz_run "$build" "$t" -seed=1 -runs="$(runs_of "$t")" || status=1
done
exit "$status"
