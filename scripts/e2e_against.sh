#!/usr/bin/env bash
# Runs the end-to-end suite of a native build against another build of
# relerr that runs here, building the suite first when the native build has
# none. Extra arguments for the test program in RELERR_E2E_ARGS.
# Usage: bash scripts/e2e_against.sh native-build-dir program
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
native="$(realpath -m "$1")"
program="$2"

if [ ! -x "$native/tests/e2e_tests" ]; then
  cmake -S "$here" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRELERR_BUILD_TESTS=ON -DRELERR_WERROR=ON >/dev/null
  cmake --build "$native" --target e2e_tests -j "$build_jobs"
fi
tmp="$(mktemp -d "${TMPDIR:-/tmp}/relerr-e2e.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
echo "e2e suite against $program"
# Quoted for the runner, which splits the command as a shell does.
RELERR_PROGRAM="$(printf '%q' "$program")" RELERR_TEST_TMP="$tmp" "$native/tests/e2e_tests" ${RELERR_E2E_ARGS:-}
