#!/usr/bin/env bash
# Builds relerr and runs every test, stage by stage: first the native build
# and its unit and end-to-end tests, which need nothing beyond the compiler
# and GoogleTest; then the stages that need further tools, one after the
# other. Each stage is a script of its own in scripts/ that a maintainer can
# also run alone, and builds in <build-dir>/<stage>, the directory it takes
# by default under build/ when run alone. A stage installs the packages it
# misses when run as root and otherwise fails with one line that names
# them. A failed stage does not keep the later ones from running; the
# command passes only when every stage that ran passed.
# Usage: bash scripts/run_tests.sh [--only STAGE,...] [--skip STAGE,...] [build-dir]
#   --only   run only these stages (in the usual order)
#   --skip   run every stage but these
#   --help   list the stages
#   build-dir  default build/
# Environment: RELERR_JOBS (parallel jobs, default: all processors),
# RELERR_CLANG_VERSION (the clang of the fuzz stage, default 14),
# RELERR_TOOLS_DIR (where fetched tools go, default <build-dir>/tools).
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"

# The stages in the order they run: name, the script in scripts/ and the
# words it takes after its build directory, then what it checks. Every
# script takes <build-dir>/<name> as its build directory, and the native
# build from RELERR_NATIVE_BUILD.
stage_table="
native     | test_native.sh               | native build: unit and end-to-end tests
windows    | test_windows.sh              | Windows build under Wine
sanitizers | test_sanitizers.sh           | sanitizers and valgrind
fuzz       | fuzz_short.sh                | short fuzz run
tsan       | test_tsan.sh                 | ThreadSanitizer
macos      | test_macos.sh                | macOS cross-build (x86_64, arm64)
portable   | test_portable.sh             | POSIX build with the portable branches forced
static     | test_static.sh               | static Linux build and its package
packages   | test_packages.sh             | Linux packages (.deb, .tar.gz)
fma        | test_fma.sh                  | x86-64 with fused multiply-add (-mfma): unit tests
aarch64    | test_cross.sh aarch64 static | Linux ARM64 under qemu-aarch64, and its static package
s390x      | test_cross.sh s390x          | Linux s390x (big-endian) under qemu-s390x
"
stage_names=()
declare -A stage_title stage_command
while IFS='|' read -r name command title; do
  # Each field without the blanks around it.
  read -r name <<<"$name"
  [ -n "$name" ] || continue
  read -r stage_command[$name] <<<"$command"
  read -r stage_title[$name] <<<"$title"
  stage_names+=("$name")
done <<<"$stage_table"

usage() {
  sed -n '/^# Usage:/,/^#   build-dir/s/^# \{0,1\}//p' "$0"
  echo "Stages:"
  local name
  for name in "${stage_names[@]}"; do printf '  %-11s %s\n' "$name" "${stage_title[$name]}"; done
}

# A comma-separated list of stage names, each checked, into the named array.
read_stage_list() {
  local -n into="$1"
  local name
  IFS=, read -r -a into <<<"$2"
  for name in "${into[@]}"; do
    if [ -z "${stage_title[$name]+set}" ]; then
      echo "run_tests.sh: no stage named \"$name\" (stages: ${stage_names[*]})" >&2
      exit 2
    fi
  done
}

only=()
skip=()
build_arg=""
while [ "$#" -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --only|--skip)
      [ "$#" -ge 2 ] || { echo "run_tests.sh: $1 needs a list of stages" >&2; exit 2; }
      if [ "$1" = --only ]; then read_stage_list only "$2"; else read_stage_list skip "$2"; fi
      shift 2 ;;
    --only=*) read_stage_list only "${1#--only=}"; shift ;;
    --skip=*) read_stage_list skip "${1#--skip=}"; shift ;;
    -*) echo "run_tests.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
    *)
      [ -z "$build_arg" ] || { echo "run_tests.sh: one build directory only (see --help)" >&2; exit 2; }
      build_arg="$1"
      shift ;;
  esac
done
build="$(realpath -m "${build_arg:-$here/build}")"
export RELERR_JOBS="$build_jobs"

selected() {
  local name
  if [ "${#only[@]}" -gt 0 ]; then
    for name in "${only[@]}"; do [ "$name" = "$1" ] && break; done
    [ "$name" = "$1" ] || return 1
  fi
  for name in "${skip[@]}"; do [ "$name" = "$1" ] && return 1; done
  return 0
}

# Whatever the stages and the tools they run put in the temporary directory
# stays under the build directory and goes when the command ends. Only a
# build directory whose path make reads as it is can hold it: the compiler's
# link-time optimisation writes a makefile of its temporary files there,
# which make would split at a blank (and run part of the link twice); for
# any other path the directory is a fresh one in the usual place.
case "$build" in
  *[!A-Za-z0-9_./+-]*) TMPDIR="$(mktemp -d -t relerr-tests.XXXXXX)" ;;
  *) TMPDIR="$build/tmp"; mkdir -p "$TMPDIR" ;;
esac
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT

# One stage, in its directory under the build directory.
run_stage() {
  local words
  read -r -a words <<<"${stage_command[$1]}"
  RELERR_NATIVE_BUILD="$build/native" bash "$here/scripts/${words[0]}" "$build/$1" "${words[@]:1}"
}

failed=()
ran=0
for name in "${stage_names[@]}"; do
  selected "$name" || continue
  ran=$((ran + 1))
  echo "=== $name: ${stage_title[$name]}"
  if run_stage "$name"; then echo "=== $name: passed"; else echo "=== $name: FAILED"; failed+=("$name"); fi
done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "run_tests.sh: failed stages: ${failed[*]}" >&2
  exit 1
fi
[ "$ran" -gt 0 ] || { echo "run_tests.sh: no stage left to run" >&2; exit 2; }
echo "run_tests.sh: every stage that ran passed ($ran of ${#stage_names[@]})"
