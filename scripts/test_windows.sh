#!/usr/bin/env bash
# Cross-builds relerr.exe with mingw-w64 and runs the end-to-end suite, built
# natively, against it under Wine, headless, in a Wine prefix of its own.
# Usage: bash scripts/test_windows.sh [build-dir]   (the cross build,
# default build/windows)
# Environment: RELERR_NATIVE_BUILD, the native build whose e2e_tests runs
# the suite (brought up to date first; default native/ beside build-dir),
# RELERR_WINEPREFIX (default <build-dir>/wineprefix), RELERR_JOBS (parallel
# jobs); extra arguments for the test program in RELERR_E2E_ARGS (e.g.
# --gtest_filter=...).
# Only the Wine server that this script starts is stopped at the end, and
# Wine's own temporary and per-user files stay in the cross build: nothing
# is made in the home directory.
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
win_build="$(stage_build_dir windows "${1:-}")"
native="$(native_build_beside "$win_build")"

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
need_packages cmake g++ make libgtest-dev g++-mingw-w64-x86-64 wine64
wine="$(find_wine)"
[ -n "$wine" ] || { echo "test_windows.sh: no wine64 program found" >&2; exit 1; }
wineserver="$(find_wineserver "$wine")"

# ---------------------------------------------------------------- builds
configure_and_build "$win_build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" --target relerr
exe="$win_build/relerr.exe"
# The program must run on a bare system: no compiler run-time libraries.
if x86_64-w64-mingw32-objdump -p "$exe" | grep -i 'DLL Name' | grep -Eiq 'libstdc|libgcc|libwinpthread'; then
  echo "test_windows.sh: $exe needs mingw libraries:" >&2
  x86_64-w64-mingw32-objdump -p "$exe" | grep 'DLL Name' >&2
  exit 1
fi
# The suite comes from the native build.
native_build "$native" e2e_tests >/dev/null

# ---------------------------------------------------------------- wine
export WINEPREFIX="$(realpath -m "${RELERR_WINEPREFIX:-$win_build/wineprefix}")"
export WINEDEBUG=-all
# Wine keeps its server's socket in a directory under TMPDIR.
export TMPDIR="$win_build/tmp"
mkdir -p "$TMPDIR"
# No installers for the browser and .NET components, no display: the
# program is a console program and CI has no X server. No menu builder
# either: it would make menu and desktop-entry directories in the user's
# home; and what else Wine keeps per user (XDG configuration, data and
# cache) goes under the cross build too, so the home is left as it was.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export XDG_CONFIG_HOME="$win_build/xdg/config" XDG_DATA_HOME="$win_build/xdg/data" \
  XDG_CACHE_HOME="$win_build/xdg/cache"
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "test_windows.sh: creating the Wine prefix $WINEPREFIX"
  "$wine" wineboot -i >"$win_build/wineboot.log" 2>&1 || { cat "$win_build/wineboot.log" >&2; exit 1; }
  "$wineserver" -w
fi
# One server for the whole suite, and the prefix's background processes
# started now: started by the first test's run they would hold that run's
# output pipes open. -p fails when a server for this prefix already runs;
# that one is not ours to stop.
if "$wineserver" -p 2>/dev/null; then
  cleanup() {
    "$wineserver" -k >/dev/null 2>&1 || true
    "$wineserver" -w >/dev/null 2>&1 || true
    rm -rf "$TMPDIR"
  }
  trap cleanup EXIT
fi
"$wine" "$exe" </dev/null >/dev/null 2>&1 || true

# ---------------------------------------------------------------- suite
run_e2e_suite "$native/tests/e2e_tests" "$wine" "$exe"
