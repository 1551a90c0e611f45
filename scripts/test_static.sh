#!/usr/bin/env bash
# Builds the fully static Linux relerr, checks that it needs no loader and
# no library and only a Linux kernel 3.2 or later, runs the whole
# end-to-end suite against it, and packs it with its manual page (gzipped),
# README, licence (also as Debian's copyright) and example as
# relerr-VERSION-linux-x86_64-static.tar.gz in its build directory.
# Usage: bash scripts/test_static.sh [native-build-dir] [build-dir]
#   native-build-dir  the native build whose e2e_tests drives the program
#                     (built when missing); default build
#   build-dir         the static build (default <native-build-dir>-static)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
native="$(realpath -m "${1:-$here/build}")"
build="$(realpath -m "${2:-$native-static}")"
jobs="${RELERR_JOBS:-$(nproc 2>/dev/null || echo 2)}"

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRELERR_BUILD_TESTS=OFF \
  -DRELERR_STATIC=ON -DRELERR_WERROR=ON >/dev/null
# A static link that still wants a shared library at run time says so here.
log="$build/link.log"
cmake --build "$build" --target relerr -j "$jobs" 2>&1 | tee "$log"
if grep -q 'statically linked applications requires at runtime' "$log"; then
  echo "test_static.sh: the static program still needs shared libraries at run time" >&2
  exit 1
fi
program="$build/relerr"

if readelf -lW "$program" | grep -q INTERP || readelf -dW "$program" 2>/dev/null | grep -q NEEDED; then
  echo "test_static.sh: $program is not fully static" >&2
  readelf -dW "$program" >&2 || true
  exit 1
fi
kernel="$(readelf -nW "$program" | sed -n 's/.*OS: Linux, ABI: \([0-9.]*\).*/\1/p')"
if [ -z "$kernel" ] || [ "$(printf '%s\n3.2.0\n' "$kernel" | sort -V | tail -n 1)" != 3.2.0 ]; then
  echo "test_static.sh: $program asks for Linux ${kernel:-(no ABI note)}, more than 3.2" >&2
  exit 1
fi

bash "$here/scripts/e2e_against.sh" "$native" "$program"

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
name="relerr-$version-linux-$(uname -m)-static"
rm -f "$build/$name.tar.gz"
(cd "$build" && cpack -G TGZ >/dev/null)
package="$build/$name.tar.gz"
members="$(tar -tzf "$package")"
for member in bin/relerr share/man/man1/relerr.1.gz share/doc/relerr/README.md \
              share/doc/relerr/copyright share/doc/relerr/examples/u238_capture.dat; do
  if ! grep -qx "$name/$member" <<<"$members"; then
    echo "test_static.sh: $package lacks $member" >&2
    exit 1
  fi
done
if ! tar -xzOf "$package" "$name/share/man/man1/relerr.1.gz" | gzip -dc | cmp -s - "$here/relerr.1"; then
  echo "test_static.sh: the manual page in $package is not relerr.1 gzipped" >&2
  exit 1
fi
echo "test_static.sh: $program: $(wc -c <"$program") bytes ($(tar -xzOf "$package" "$name/bin/relerr" | wc -c) stripped in the package); $package: $(wc -c <"$package") bytes"
