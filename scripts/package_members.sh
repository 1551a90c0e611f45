# The files that every Linux package of relerr must hold, written once and
# sourced by the stages that make packages (scripts/test_packages.sh for the
# .deb and the tarball, scripts/static_package.sh for the static tarball):
# the install tree's members, which a .deb holds under usr/ and a tarball
# under its top directory, and the tarball's own members at that top; and
# the manual page that they hold.
install_members=(
  bin/relerr
  share/man/man1/relerr.1.gz
  share/doc/relerr/README.md
  share/doc/relerr/LICENSE
  share/doc/relerr/copyright
  share/doc/relerr/changelog.gz
  share/doc/relerr/examples/u238_capture.dat)
tarball_top_members=(README.md LICENSE)

# check_members <package> <prefix> <listing> [tarball]: every install-tree
# member is in the listing under prefix (and with "tarball" also the top
# members), and the manual page only gzipped.
check_members() {
  local package="$1" prefix="$2" listing="$3" members=("${install_members[@]}") member
  [ "${4:-}" = tarball ] && members+=("${tarball_top_members[@]}")
  for member in "${members[@]}"; do
    if ! grep -qx "$prefix$member" <<<"$listing"; then
      echo "$(basename "$0"): $package lacks $member" >&2
      return 1
    fi
  done
  if grep -q 'man1/relerr\.1$' <<<"$listing"; then
    echo "$(basename "$0"): $package holds an uncompressed manual page" >&2
    return 1
  fi
}

# check_manual <package>: the manual page of the package, on standard
# input, is gzip data that unpacks to relerr.1.
check_manual() {
  if ! gzip -dc | cmp -s - "$here/relerr.1"; then
    echo "$(basename "$0"): the manual page of $1 is not relerr.1 gzipped" >&2
    return 1
  fi
}
