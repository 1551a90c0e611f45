#!/usr/bin/env bash
# Builds the fully static Linux relerr, checks that it needs no loader and
# no library and only a Linux kernel 3.2 or later, runs the whole
# end-to-end suite of the native build against it, and packs it with its
# manual page (gzipped), README, licence (also as Debian's copyright) and
# example as relerr-VERSION-linux-x86_64-static.tar.gz in its build
# directory.
# Usage: bash scripts/test_static.sh [build-dir]   (default build/static)
# Environment: RELERR_NATIVE_BUILD, the native build whose e2e_tests drives
# the program (brought up to date first; default native/ beside build-dir).
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
build="$(stage_build_dir static "${1:-}")"
native="$(native_build_beside "$build")"
need_packages cmake g++ make libgtest-dev libc6-dev binutils

source "$here/scripts/static_package.sh"
build_static "$build"
program="$static_program"
kernel="$(static_kernel "$program")"
if [ -z "$kernel" ] || [ "$(printf '%s\n3.2.0\n' "$kernel" | sort -V | tail -n 1)" != 3.2.0 ]; then
  echo "test_static.sh: $program asks for Linux ${kernel:-(no ABI note)}, more than 3.2" >&2
  exit 1
fi

e2e_against "$native" "$program"

package="$(pack_static "$build" "$(uname -m)")"
report_static_sizes "$program" "$package"
