# What every test stage needs, sourced by the stage scripts, by
# fuzz/common.sh and by the example and benchmark scripts: the project's
# root, the Debian packages (need_packages, from scripts/packages.sh), the
# number of parallel jobs, the one scheme of build directories, the one way
# a build is configured and built, the native build and its end-to-end
# suite run against a program, and the settings of the address and
# undefined-behaviour sanitizers.
#
# Every stage script takes its own build directory as its first argument
# (default build/<stage> of the project, the directory that
# scripts/run_tests.sh gives it under its own); a stage that drives a
# program with the native end-to-end suite takes the native build from
# RELERR_NATIVE_BUILD, else native/ beside its own directory. Whatever
# directory a stage is given is made absolute first, because its steps
# change directory (valgrind runs the program from a work directory).

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/scripts/packages.sh"

# Parallel jobs for builds and ctest (build_jobs): RELERR_JOBS, else every
# processor.
build_jobs="${RELERR_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# stage_build_dir STAGE [DIR]: DIR as an absolute path, or the stage's own
# directory build/STAGE when DIR is empty.
stage_build_dir() {
  realpath -m "${2:-$here/build/$1}"
}

# native_build_beside DIR: the native build of a stage whose own build is
# DIR: RELERR_NATIVE_BUILD, else native/ beside DIR.
native_build_beside() {
  realpath -m "${RELERR_NATIVE_BUILD:-$(dirname "$1")/native}"
}

# build_tree SOURCE DIR [CMAKE-OPTION...] [--target TARGET...]: configures
# the CMake project SOURCE in DIR with the options (its report discarded,
# its errors shown) and builds the targets, or everything without
# --target; a caller that wants a quiet build discards the output.
build_tree() {
  local source="$1" dir="$2" options=()
  shift 2
  while [ "$#" -gt 0 ] && [ "$1" != --target ]; do
    options+=("$1")
    shift
  done
  [ "$#" -eq 0 ] || shift
  cmake -S "$source" -B "$dir" "${options[@]}" >/dev/null
  cmake --build "$dir" -j "$build_jobs" ${1+--target "$@"}
}

# configure_and_build DIR [CMAKE-OPTION...] [--target TARGET...]: relerr in
# DIR, with the caller's options and no other option of an earlier
# configuration of the same directory: the project's options go back to
# their defaults in CMakeLists.txt first (CMake takes the command line in
# order, so a later setting wins). On top of those: warnings are errors, as
# in every stage of the test command, and the tests are built only where
# the caller asks, as they need GoogleTest for the target system.
configure_and_build() {
  local dir="$1"
  shift
  build_tree "$here" "$dir" -U 'RELERR_*' -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRELERR_WERROR=ON \
    -DRELERR_BUILD_TESTS=OFF "$@"
}

# user_build DIR [CMAKE-OPTION...] [--target TARGET...]: as
# configure_and_build, for the scripts that build relerr for the user's own
# use (the example, its plot, the benchmarks), where a warning that another
# compiler gives is no error.
user_build() {
  local dir="$1"
  shift
  configure_and_build "$dir" -DRELERR_WERROR=OFF "$@"
}

# native_build DIR [TARGET...]: the native build with its tests, as the
# native stage runs it, with the targets (everything without one) brought
# up to date; the other stages take the end-to-end suite from it.
native_build() {
  local dir="$1"
  shift
  configure_and_build "$dir" -DRELERR_BUILD_TESTS=ON ${1+--target "$@"}
}

# run_e2e_suite SUITE COMMAND...: the end-to-end test program SUITE run
# against COMMAND, the words that start the program under test (an
# emulator or Wine and its options, then the program), each quoted for the
# runner, which splits the command as a shell does. The tests' directories
# go in e2e_tmp/ beside SUITE, as under ctest, and the runner removes them.
# Extra arguments for the test program in RELERR_E2E_ARGS.
run_e2e_suite() {
  local suite="$1"
  shift
  echo "$(basename "$0"): e2e suite against $*"
  RELERR_PROGRAM="$(printf '%q ' "$@")" RELERR_TEST_TMP="$(dirname "$suite")/e2e_tmp" \
    "$suite" ${RELERR_E2E_ARGS:-}
}

# e2e_against NATIVE COMMAND...: the end-to-end suite of native build
# NATIVE, brought up to date first, against COMMAND (as run_e2e_suite).
e2e_against() {
  local native="$1"
  shift
  native_build "$native" e2e_tests >/dev/null
  run_e2e_suite "$native/tests/e2e_tests" "$@"
}

# The program installs an alternate signal stack and handlers for the fault
# signals, and turns a fault into its own diagnostic; the tests check that
# diagnostic. So the sanitizers keep their hands off those signals
# (handle_segv=0 and friends) and let the program's sigaction stand. Leaks
# are checked: every test program and every run of relerr ends without any.
# An argument adds options to ASAN_OPTIONS.
sanitizer_environment() {
  export ASAN_OPTIONS="handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:allow_user_segv_handler=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1${1:+:$1}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
}
