#!/usr/bin/env bash
# Builds relerr on Linux with the portable branches of the POSIX backend
# forced (flock for the share mode, the XSI strerror_r, no /proc, no GNU
# extensions: the code that macOS and the other systems run), checks that
# the program asks the system for none of the Linux-only services, and runs
# the whole end-to-end suite of the native build against it.
# Usage: bash scripts/test_portable.sh [build-dir]   (default build/portable)
# Environment: RELERR_NATIVE_BUILD, the native build whose e2e_tests drives
# the program (brought up to date first; default native/ beside build-dir).
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
build="$(stage_build_dir portable "${1:-}")"
native="$(native_build_beside "$build")"
need_packages cmake g++ make libgtest-dev binutils

configure_and_build "$build" -DRELERR_POSIX_PORTABLE=ON --target relerr
program="$build/relerr"

# What only Linux with glibc gives must not be asked for: the process file
# system, and the GNU calls of the per-system services.
if grep -q -a '/proc/' "$program"; then
  echo "test_portable.sh: $program still names a /proc file" >&2
  exit 1
fi
linux_only="$(nm -D --undefined-only "$program" | grep -E ' (pthread_getattr_np|program_invocation_name|strerror_r)(@|$)' || true)"
if [ -n "$linux_only" ]; then
  echo "test_portable.sh: $program asks for Linux-only services:" >&2
  echo "$linux_only" >&2
  exit 1
fi

e2e_against "$native" "$program"
