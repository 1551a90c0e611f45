#!/usr/bin/env bash
# Builds relerr and runs every test. First the native build and its unit and
# end-to-end tests through ctest, which need nothing beyond the compiler and
# GoogleTest; then the stages that need further tools, one after the other,
# each in a build directory of its own under the given one. A stage installs
# the packages it misses when run as root and otherwise fails with one line
# that names them. A failed stage does not keep the later ones from running;
# the command passes only when every stage passed.
# Usage: bash scripts/run_tests.sh [build-dir]   (default build/)
# Environment: RELERR_JOBS (parallel jobs, default: all processors),
# RELERR_CLANG_VERSION (the clang of the fuzz stage, default 14),
# RELERR_TOOLS_DIR (where fetched tools go, default <build-dir>/tools).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$here/build}")"
export RELERR_JOBS="${RELERR_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# Whatever the stages and the tools they run put in the temporary directory
# stays under the build directory and goes when the command ends.
mkdir -p "$build/tmp"
export TMPDIR="$build/tmp"
trap 'rm -rf "$TMPDIR"' EXIT

failed=()
stage() {
  local name="$1"
  shift
  echo "=== $name"
  if "$@"; then echo "=== $name: passed"; else echo "=== $name: FAILED"; failed+=("$name"); fi
}

echo "=== native build"
# Every option this build relies on is set here, whatever the cache holds
# from an earlier configuration of the same directory.
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRELERR_BUILD_TESTS=ON -DRELERR_SANITIZE=OFF -DRELERR_FUZZ=OFF -DRELERR_WERROR=ON
cmake --build "$build" -j "$RELERR_JOBS"
stage "native tests" ctest --test-dir "$build" --output-on-failure -j "$RELERR_JOBS"

# The stages that need more than the native build, one line each.
stage "Windows build under Wine" env RELERR_WIN_BUILD="$build/windows" \
  RELERR_WINEPREFIX="$build/wineprefix" bash "$here/scripts/test_windows.sh" "$build"
stage "sanitizers" bash "$here/scripts/test_sanitizers.sh" "$build/sanitizers"
stage "short fuzz run" bash "$here/scripts/fuzz_short.sh" "$build/fuzz-short"

stage "ThreadSanitizer" bash "$here/scripts/test_tsan.sh" "$build/tsan"
stage "macOS cross-build (x86_64, arm64)" bash "$here/scripts/test_macos.sh" "$build/macos"
stage "POSIX build with the portable branches forced" \
  bash "$here/scripts/test_portable.sh" "$build" "$build/portable"
stage "static Linux build and its package" bash "$here/scripts/test_static.sh" "$build" "$build/static"
stage "Linux packages (.deb, .tar.gz)" bash "$here/scripts/test_packages.sh" "$build"
stage "x86-64 with fused multiply-add (-mfma): unit tests" bash "$here/scripts/test_fma.sh" "$build/fma"
stage "Linux ARM64 under qemu-aarch64, and its static package" \
  bash "$here/scripts/test_cross.sh" aarch64 "$build/aarch64" static
stage "Linux s390x (big-endian) under qemu-s390x" bash "$here/scripts/test_cross.sh" s390x "$build/s390x"

if [ "${#failed[@]}" -gt 0 ]; then
  printf 'run_tests.sh: failed stages:' >&2
  printf ' "%s"' "${failed[@]}" >&2
  echo >&2
  exit 1
fi
echo "run_tests.sh: every stage passed"
