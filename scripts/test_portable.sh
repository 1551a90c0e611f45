#!/usr/bin/env bash
# Builds relerr on Linux with the portable branches of the POSIX backend
# forced (flock for the share mode, the XSI strerror_r, no /proc, no GNU
# extensions: the code that macOS and the other systems run), checks that
# the program asks the system for none of the Linux-only services, and runs
# the whole end-to-end suite against it.
# Usage: bash scripts/test_portable.sh [native-build-dir] [build-dir]
#   native-build-dir  the native build whose e2e_tests drives the program
#                     (built when missing); default build/native
#   build-dir         the portable build (default portable/ beside the
#                     native build: build/portable)
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
native="$(stage_build_dir native "${1:-}")"
build="$(realpath -m "${2:-$(dirname "$native")/portable}")"

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRELERR_BUILD_TESTS=OFF \
  -DRELERR_POSIX_PORTABLE=ON -DRELERR_WERROR=ON >/dev/null
cmake --build "$build" --target relerr -j "$build_jobs"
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

bash "$here/scripts/e2e_against.sh" "$native" "$program"
