#!/usr/bin/env bash
# Makes the Linux packages of a native build (the .deb and the .tar.gz) and
# checks what they install: the program, the manual page gzipped as Debian
# installs them and no uncompressed one, the licence in Debian's format as
# share/doc/relerr/copyright, the README and the example.
# Usage: bash scripts/test_packages.sh [build-dir]   (default build/packages)
# Environment: RELERR_NATIVE_BUILD, the native build whose program the
# packages hold (brought up to date first; default native/ beside
# build-dir). The packages and what is unpacked of them go to build-dir.
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
out="$(stage_build_dir packages "${1:-}")"
native="$(native_build_beside "$out")"
need_packages cmake g++ make libgtest-dev dpkg-dev gzip

native_build "$native" relerr relerr_manual_page >/dev/null
# The packages of an earlier run go, and only they: the directory is the
# caller's.
mkdir -p "$out"
rm -f "$out"/*.deb "$out"/*.tar.gz
cpack --config "$native/CPackConfig.cmake" -G "DEB;TGZ" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log" >&2; exit 1; }

# check_members <package> <prefix> <listing>: every file that an install
# must hold is there under prefix, and the manual page only gzipped.
check_members() {
  local package="$1" prefix="$2" listing="$3" member
  for member in bin/relerr share/man/man1/relerr.1.gz share/doc/relerr/copyright \
                share/doc/relerr/README.md share/doc/relerr/LICENSE \
                share/doc/relerr/examples/u238_capture.dat; do
    if ! grep -qx "$prefix$member" <<<"$listing"; then
      echo "test_packages.sh: $package lacks $member" >&2
      return 1
    fi
  done
  if grep -q 'man1/relerr\.1$' <<<"$listing"; then
    echo "test_packages.sh: $package holds an uncompressed manual page" >&2
    return 1
  fi
}
# check_manual <package> <file>: the page is gzip data that unpacks to relerr.1.
check_manual() {
  if ! gzip -dc "$2" | cmp -s - "$here/relerr.1"; then
    echo "test_packages.sh: the manual page of $1 is not relerr.1 gzipped" >&2
    return 1
  fi
}

deb="$(ls "$out"/*.deb)"
deb_list="$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./||')"
check_members "$deb" usr/ "$deb_list"
dpkg-deb -x "$deb" "$out/deb-root"
check_manual "$deb" "$out/deb-root/usr/share/man/man1/relerr.1.gz"
grep -q '^License: BSD-3-Clause' "$out/deb-root/usr/share/doc/relerr/copyright"

tgz="$(ls "$out"/*.tar.gz)"
name="$(basename "$tgz" .tar.gz)"
check_members "$tgz" "$name/" "$(tar -tzf "$tgz")"
tar -xzf "$tgz" -C "$out"
check_manual "$tgz" "$out/$name/share/man/man1/relerr.1.gz"
rm -rf "$out/deb-root" "$out/$name"
echo "test_packages.sh: $(basename "$deb") and $(basename "$tgz"): manual page gzipped, copyright installed"
