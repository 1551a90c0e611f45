# What every test stage needs, sourced by the stage scripts and by
# fuzz/common.sh: the project's root, the Debian packages (need_packages,
# from scripts/packages.sh), the number of parallel jobs, the one scheme of
# build directories, and the settings of the address and undefined-behaviour
# sanitizers. A stage run alone builds in build/<stage> of the project, the
# directory that scripts/run_tests.sh gives it under its own; whatever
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
