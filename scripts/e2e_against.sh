#!/usr/bin/env bash
# Runs the end-to-end suite of the native build against another build of
# relerr that runs here, given as the words that start it: the program, or
# an emulator or Wine and its options before the program. The suite is
# brought up to date first. Extra arguments for the test program in
# RELERR_E2E_ARGS.
# Usage: bash scripts/e2e_against.sh COMMAND...
#   e.g. bash scripts/e2e_against.sh build/portable/relerr
# Environment: RELERR_NATIVE_BUILD (default build/native).
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
[ "$#" -gt 0 ] || { echo "usage: e2e_against.sh COMMAND..." >&2; exit 2; }
need_packages cmake g++ make libgtest-dev
e2e_against "$(stage_build_dir native "${RELERR_NATIVE_BUILD:-}")" "$@"
