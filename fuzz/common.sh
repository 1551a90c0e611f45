# Shared by scripts/fuzz_short.sh and scripts/fuzz_long.sh, sourced: the
# tools, the fuzz build, and one run of one target (the sanitizer settings
# and the build directories come from scripts/common.sh).
#
# A run fuzzes from a work corpus of its own (kept in the build directory,
# so that long runs build on each other) seeded with the checked-in corpus
# under fuzz/corpus/, which is only read. Crashes land in the build
# directory's fuzz-artifacts/; each one found is made a regression test in
# tests/fuzz_regressions/.

source "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/scripts/common.sh"

# The seed corpus of each target.
fuzz_corpus_of() {
  case "$1" in
    scan_integer|scan_real|real_field) echo "$1" ;;
    read_file|program) echo input_file ;;
    *) echo "unknown fuzz target: $1" >&2; return 1 ;;
  esac
}
fuzz_targets="scan_integer scan_real real_field read_file program"

# Whole files, up to the size at which the record buffer moves and grows.
fuzz_max_len_of() {
  case "$1" in
    read_file|program) echo 20000 ;;
    *) echo 256 ;;
  esac
}

fuzz_install_tools() {
  need_packages cmake make libgtest-dev "clang-$RELERR_CLANG_VERSION" "libclang-rt-$RELERR_CLANG_VERSION-dev"
}

# Builds the targets with clang (release RELERR_CLANG_VERSION), libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer in $1.
fuzz_build() {
  local build="$1"
  fuzz_install_tools
  configure_and_build "$build" -DCMAKE_CXX_COMPILER="clang++-$RELERR_CLANG_VERSION" \
    -DRELERR_SANITIZE=ON -DRELERR_FUZZ=ON >/dev/null
}

# A sanitizer report aborts, so that libFuzzer keeps the input. The scratch
# files of the targets go to memory when /dev/shm is there.
fuzz_environment() {
  sanitizer_environment abort_on_error=1
  if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
}

# fuzz_run BUILD TARGET LIBFUZZER-ARGS...: one run; prints the figures.
fuzz_run() {
  local build target="$2"
  build="$(cd "$1" && pwd)"
  shift 2
  local corpus work artifacts log
  corpus="$here/fuzz/corpus/$(fuzz_corpus_of "$target")"
  work="$build/fuzz-work/$target"
  artifacts="$build/fuzz-artifacts/$target/"
  log="$build/fuzz-logs/$target.log"
  # With -jobs, libFuzzer's workers write fuzz-N.log into the current
  # directory: the fuzzer runs in a directory of its target's own.
  local workers="$build/fuzz-logs/$target.workers"
  mkdir -p "$work" "$artifacts" "$workers"
  local status=0
  (cd "$workers" &&
    "$build/fuzz/fuzz_$target" -max_len="$(fuzz_max_len_of "$target")" -timeout=20 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts" "$@" \
      "$work" "$corpus") >"$log" 2>&1 || status=$?
  local runs per_sec
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  per_sec="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  printf '%-13s %12s executions %9s per second  %s\n' "$target" "${runs:-?}" "${per_sec:-?}" \
    "$([ "$status" -eq 0 ] && echo ok || echo "FAILED (see $log)")"
  return "$status"
}
