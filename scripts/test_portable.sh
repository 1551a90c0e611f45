#!/usr/bin/env bash
# Builds relerr on Linux with the portable branches of the POSIX backend
# forced (flock for the share mode, the XSI strerror_r, no /proc, no GNU
# extensions: the code that macOS and the other systems run), checks that
# the program asks the system for none of the Linux-only services, and runs
# the whole end-to-end suite against it.
# Usage: bash scripts/test_portable.sh [native-build-dir] [build-dir]
#   native-build-dir  the native build whose e2e_tests drives the program
#                     (built when missing); default build
#   build-dir         the portable build (default <native-build-dir>-portable)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
native="$(realpath -m "${1:-$here/build}")"
build="$(realpath -m "${2:-$native-portable}")"
jobs="${RELERR_JOBS:-$(nproc 2>/dev/null || echo 2)}"

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRELERR_BUILD_TESTS=OFF \
  -DRELERR_POSIX_PORTABLE=ON -DRELERR_WERROR=ON >/dev/null
cmake --build "$build" --target relerr -j "$jobs"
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
