#!/usr/bin/env bash
# Cross-builds relerr, the unit tests and the end-to-end tests for Linux on
# another processor with Debian's cross compiler, and runs them under
# Debian's user-mode emulator: aarch64 (ARM64) or s390x (big-endian).
# GoogleTest comes from Debian's sources (/usr/src/googletest), built with
# the same compiler; nothing is fetched. The test programs are started
# through a small wrapper that runs them under the emulator and names
# itself as the program, so that a death test that starts the test program
# again starts it under the emulator too; the end-to-end suite reaches the
# program under test through the emulator (RELERR_PROGRAM). With `static`,
# also the fully static program, checked to need no loader, driven by the
# same suite and packed as relerr-VERSION-linux-PROCESSOR-static.tar.gz.
# Usage: bash scripts/test_cross.sh aarch64|s390x [build-dir] [static]
#   build-dir  default build/PROCESSOR
# Environment: RELERR_JOBS (parallel jobs); extra arguments for the test
# programs in RELERR_UNIT_ARGS and RELERR_E2E_ARGS.
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
processor="${1:?usage: test_cross.sh aarch64|s390x [build-dir] [static]}"
build="$(stage_build_dir "$processor" "${2:-}")"
with_static="${3:-}"
triplet="$processor-linux-gnu"
toolchain="$here/cmake/$triplet.cmake"
[ -f "$toolchain" ] || { echo "test_cross.sh: no toolchain file $toolchain" >&2; exit 1; }
compiler_package="g++-${triplet//_/-}"

need_packages cmake g++ make googletest "$compiler_package" qemu-user
emulator="$(command -v "qemu-$processor" || command -v "qemu-$processor-static" || true)"
[ -n "$emulator" ] || { echo "test_cross.sh: no qemu-$processor program found" >&2; exit 1; }
sysroot="/usr/$triplet"

# ---------------------------------------------------------------- GoogleTest
gtest="$build/googletest"
if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$build/googletest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest" -DBUILD_GMOCK=OFF >/dev/null
  cmake --build "$build/googletest-build" -j "$build_jobs" >/dev/null
  cmake --install "$build/googletest-build" >/dev/null
fi

# ---------------------------------------------------------------- builds
tests_build="$build/tests"
cmake -S "$here" -B "$tests_build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRELERR_BUILD_TESTS=ON -DRELERR_WERROR=ON -DRELERR_SANITIZE=OFF -DRELERR_TSAN=OFF \
  -DGTest_DIR="$gtest/lib/cmake/GTest" >/dev/null
cmake --build "$tests_build" -j "$build_jobs"
machine="$(readelf -hW "$tests_build/relerr" | sed -n 's/^ *Machine: *//p')"
order="$(readelf -hW "$tests_build/relerr" | sed -n 's/^ *Data: *//p')"
echo "test_cross.sh: $tests_build/relerr: $machine, $order"

# A test program under the emulator, as a command of its own (see above);
# each path quoted for the shell, as the build may lie under a name with a
# blank.
under_emulator() {
  local wrapper="$build/$(basename "$1").emulated"
  printf '#!/usr/bin/env bash\nexec %q -L %q -0 "$0" %q "$@"\n' "$emulator" "$sysroot" "$1" >"$wrapper"
  chmod +x "$wrapper"
  echo "$wrapper"
}
unit_tests="$(under_emulator "$tests_build/tests/unit_tests")"
e2e_tests="$(under_emulator "$tests_build/tests/e2e_tests")"

tmp="$(mktemp -d "${TMPDIR:-/tmp}/relerr-cross.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT

# ---------------------------------------------------------------- suites
echo "test_cross.sh: unit tests under $emulator"
"$unit_tests" --gtest_brief=1 ${RELERR_UNIT_ARGS:-}
echo "test_cross.sh: e2e suite against $emulator $tests_build/relerr"
# Each word quoted for the runner, which splits the command as a shell does.
RELERR_PROGRAM="$(printf '%q ' "$emulator" -L "$sysroot" "$tests_build/relerr")" RELERR_TEST_TMP="$tmp" \
  "$e2e_tests" --gtest_brief=1 ${RELERR_E2E_ARGS:-}

[ "$with_static" = static ] || exit 0

# ---------------------------------------------------------------- static
static_build="$build/static"
source "$here/scripts/static_package.sh"
build_static "$static_build" -DCMAKE_TOOLCHAIN_FILE="$toolchain"
program="$static_program"
echo "test_cross.sh: e2e suite against $emulator $program (Linux $(static_kernel "$program") or later)"
RELERR_PROGRAM="$(printf '%q ' "$emulator" "$program")" RELERR_TEST_TMP="$tmp" "$e2e_tests" --gtest_brief=1 ${RELERR_E2E_ARGS:-}

package="$(pack_static "$static_build" "$processor")"
packed="$tmp/packed-relerr"
tar -xzOf "$package" "$(basename "$package" .tar.gz)/bin/relerr" >"$packed"
readelf -hW "$packed" | grep -q "Machine: *$machine" || { echo "test_cross.sh: $package holds no $machine program" >&2; exit 1; }
report_static_sizes "$program" "$package"
