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
# Usage: bash scripts/test_cross.sh build-dir aarch64|s390x [static]
#   (the test command gives it build/PROCESSOR)
# Environment: RELERR_JOBS (parallel jobs); extra arguments for the test
# programs in RELERR_UNIT_ARGS and RELERR_E2E_ARGS.
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
usage="usage: test_cross.sh build-dir aarch64|s390x [static]"
build="$(realpath -m "${1:?$usage}")"
processor="${2:?$usage}"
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
  build_tree /usr/src/googletest "$build/googletest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest" -DBUILD_GMOCK=OFF >/dev/null
  cmake --install "$build/googletest-build" >/dev/null
fi

# ---------------------------------------------------------------- builds
tests_build="$build/tests"
configure_and_build "$tests_build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DRELERR_BUILD_TESTS=ON \
  -DGTest_DIR="$gtest/lib/cmake/GTest"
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

# ---------------------------------------------------------------- suites
# The suites report only their failures.
export GTEST_BRIEF=1
echo "test_cross.sh: unit tests under $emulator"
"$unit_tests" ${RELERR_UNIT_ARGS:-}
run_e2e_suite "$e2e_tests" "$emulator" -L "$sysroot" "$tests_build/relerr"

[ "$with_static" = static ] || exit 0

# ---------------------------------------------------------------- static
static_build="$build/static"
source "$here/scripts/static_package.sh"
build_static "$static_build" -DCMAKE_TOOLCHAIN_FILE="$toolchain"
program="$static_program"
echo "test_cross.sh: $program asks for Linux $(static_kernel "$program") or later"
run_e2e_suite "$e2e_tests" "$emulator" "$program"

package="$(pack_static "$static_build" "$processor")"
packed="$static_build/packed-relerr"
tar -xzOf "$package" "$(basename "$package" .tar.gz)/bin/relerr" >"$packed"
readelf -hW "$packed" | grep -q "Machine: *$machine" || { echo "test_cross.sh: $package holds no $machine program" >&2; exit 1; }
rm -f "$packed"
report_static_sizes "$program" "$package"
