#!/usr/bin/env bash
# Cross-builds relerr.exe with mingw-w64 and runs the end-to-end suite, built
# natively, against it under Wine, headless, in a Wine prefix of its own.
# Usage: bash scripts/test_windows.sh [native-build-dir]
#   native-build-dir  an existing native build with the tests (its e2e_tests
#                     is used as it is); default: a fresh build in /tmp.
# Environment: RELERR_WIN_BUILD (the cross build, default /tmp/relerr-build-win),
# RELERR_WINEPREFIX (default /tmp/relerr-wineprefix); extra arguments for the
# test program in RELERR_E2E_ARGS (e.g. --gtest_filter=...).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
win_build="${RELERR_WIN_BUILD:-/tmp/relerr-build-win}"
native_build="${1:-/tmp/relerr-build-native}"
jobs="$(nproc 2>/dev/null || echo 2)"

find_wine() {
  local w
  for w in "$(command -v wine64 || true)" /usr/lib/wine/wine64 /usr/lib64/wine/wine64 "$(command -v wine || true)"; do
    if [ -n "$w" ] && [ -x "$w" ]; then echo "$w"; return; fi
  done
}
find_wineserver() {
  local s
  for s in "$(dirname "$1")/wineserver" "$(command -v wineserver || true)"; do
    if [ -n "$s" ] && [ -x "$s" ]; then echo "$s"; return; fi
  done
}

# ---------------------------------------------------------------- tools
missing=()
command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1 || missing+=(g++-mingw-w64-x86-64)
[ -n "$(find_wine)" ] || missing+=(wine64)
if [ ! -d "$native_build" ] || [ ! -x "$native_build/tests/e2e_tests" ]; then
  command -v cmake >/dev/null 2>&1 || missing+=(cmake)
  command -v g++ >/dev/null 2>&1 || missing+=(g++)
  [ -e /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
fi
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "test_windows.sh: missing packages: ${missing[*]} (install them as root)" >&2
    exit 1
  fi
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi
wine="$(find_wine)"
wineserver="$(find_wineserver "$wine")"

# ---------------------------------------------------------------- builds
cmake -S "$here" -B "$win_build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRELERR_BUILD_TESTS=OFF >/dev/null
cmake --build "$win_build" --target relerr -j "$jobs"
exe="$win_build/relerr.exe"
# The program must run on a bare system: no compiler run-time libraries.
if x86_64-w64-mingw32-objdump -p "$exe" | grep -i 'DLL Name' | grep -Eiq 'libstdc|libgcc|libwinpthread'; then
  echo "test_windows.sh: $exe needs mingw libraries:" >&2
  x86_64-w64-mingw32-objdump -p "$exe" | grep 'DLL Name' >&2
  exit 1
fi

if [ ! -x "$native_build/tests/e2e_tests" ]; then
  cmake -S "$here" -B "$native_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$native_build" --target e2e_tests -j "$jobs"
fi

# ---------------------------------------------------------------- wine
export WINEPREFIX="${RELERR_WINEPREFIX:-/tmp/relerr-wineprefix}"
export WINEDEBUG=-all
# No installers for the browser and .NET components, no display: the
# program is a console program and CI has no X server.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "test_windows.sh: creating the Wine prefix $WINEPREFIX"
  "$wine" wineboot -i >"$WINEPREFIX.log" 2>&1 || { cat "$WINEPREFIX.log" >&2; exit 1; }
  "$wineserver" -w
fi
# One server for the whole suite, and the prefix's background processes
# started now: started by the first test's run they would hold that run's
# output pipes open. (-p fails when the server is already running.)
"$wineserver" -p || true
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
"$wine" "$exe" </dev/null >/dev/null 2>&1 || true

# ---------------------------------------------------------------- suite
tmp="$(mktemp -d /tmp/relerr-e2e-win.XXXXXX)"
echo "test_windows.sh: e2e suite against $wine $exe"
status=0
RELERR_PROGRAM="$wine $exe" RELERR_TEST_TMP="$tmp" \
  "$native_build/tests/e2e_tests" ${RELERR_E2E_ARGS:-} || status=$?
rm -rf "$tmp"
exit "$status"
