#!/usr/bin/env bash
# Makes the Linux packages of a native build (the .deb and the .tar.gz) and
# checks what they install: the program, the manual page gzipped as Debian
# installs them and no uncompressed one, the licence in Debian's format as
# share/doc/relerr/copyright, the changelog, the README and the example
# (scripts/package_members.sh), the README and the licence at the tarball's
# top; that lintian finds no error in the .deb; and that the program needs
# no C library newer than 2.34.
# Usage: bash scripts/test_packages.sh [build-dir]   (default build/packages)
# Environment: RELERR_NATIVE_BUILD, the native build whose program the
# packages hold (brought up to date first; default native/ beside
# build-dir). The packages and what is unpacked of them go to build-dir.
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
source "$here/scripts/package_members.sh"
out="$(stage_build_dir packages "${1:-}")"
native="$(native_build_beside "$out")"
need_packages cmake g++ make libgtest-dev dpkg-dev gzip binutils lintian

native_build "$native" relerr relerr_manual_page relerr_changelog >/dev/null
# The packages of an earlier run go, and only they: the directory is the
# caller's.
mkdir -p "$out"
rm -f "$out"/*.deb "$out"/*.tar.gz
cpack --config "$native/CPackConfig.cmake" -G "DEB;TGZ" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log" >&2; exit 1; }

# The dynamic program starts on glibc 2.34 (RHEL 9, Ubuntu 22.04): no symbol
# that it imports is of a later version of the C library.
glibc_oldest=2.34
glibc_needed="$(objdump -T "$native/relerr" | grep -o 'GLIBC_[0-9.]*' | sed 's/^GLIBC_//' | sort -V | tail -1)"
if [ "$(printf '%s\n' "$glibc_oldest" "$glibc_needed" | sort -V | tail -1)" != "$glibc_oldest" ]; then
  echo "test_packages.sh: $native/relerr needs glibc $glibc_needed, not $glibc_oldest:" >&2
  objdump -T "$native/relerr" | grep -F "GLIBC_$glibc_needed" >&2
  exit 1
fi

# What every start maps and binds stays small: the program carries no C++
# exception machinery (its code is built without exceptions, and nothing
# of the C++ run-time that throws is linked in), and the loader binds its
# imports at load.
exception_parts="$(nm "$native/relerr" | grep -E ' (__cxa_throw|__cxa_allocate_exception|__gxx_personality_v0)$' || true)"
if [ -n "$exception_parts" ]; then
  echo "test_packages.sh: $native/relerr links the C++ exception run-time:" >&2
  echo "$exception_parts" >&2
  exit 1
fi
readelf -d "$native/relerr" | grep -q 'BIND_NOW' ||
  { echo "test_packages.sh: $native/relerr binds its imports lazily" >&2; exit 1; }

deb="$(ls "$out"/*.deb)"
deb_list="$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./||')"
check_members "$deb" usr/ "$deb_list"
dpkg-deb -x "$deb" "$out/deb-root"
check_manual "$deb" <"$out/deb-root/usr/share/man/man1/relerr.1.gz"
grep -q '^License: BSD-3-Clause' "$out/deb-root/usr/share/doc/relerr/copyright"
lintian --fail-on error "$deb" >"$out/lintian.log" 2>&1 ||
  { echo "test_packages.sh: lintian finds errors in $deb:" >&2; cat "$out/lintian.log" >&2; exit 1; }

tgz="$(ls "$out"/*.tar.gz)"
name="$(basename "$tgz" .tar.gz)"
check_members "$tgz" "$name/" "$(tar -tzf "$tgz")" tarball
tar -xzf "$tgz" -C "$out"
check_manual "$tgz" <"$out/$name/share/man/man1/relerr.1.gz"
rm -rf "$out/deb-root" "$out/$name"
echo "test_packages.sh: $(basename "$deb") and $(basename "$tgz"): manual page gzipped, copyright and changelog installed, no lintian error; the program needs glibc $glibc_needed ($(dpkg-deb -f "$deb" Depends))"
