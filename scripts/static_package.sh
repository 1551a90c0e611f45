# The checks and the package of a fully static Linux relerr, sourced by the
# stages that build one (scripts/test_static.sh for this processor,
# scripts/test_cross.sh for the others). Each check ends the stage with one
# line that says what is wrong.
source "$here/scripts/package_members.sh"

# The link's output in $1 (a log of the build) holds no warning that the
# static program still needs a shared library at run time.
check_static_link() {
  if grep -q 'statically linked applications requires at runtime' "$1"; then
    echo "$(basename "$0"): the static program still needs shared libraries at run time" >&2
    exit 1
  fi
}

# Program $1 has no loader and names no shared library.
check_fully_static() {
  if readelf -lW "$1" | grep -q INTERP || readelf -dW "$1" 2>/dev/null | grep -q NEEDED; then
    echo "$(basename "$0"): $1 is not fully static" >&2
    readelf -dW "$1" >&2 || true
    exit 1
  fi
}

# Configures and builds the fully static relerr in directory $1 (further
# arguments go to the configuration, a toolchain file say), checks that it
# needs nothing at run time but the kernel, and leaves its path in
# $static_program.
build_static() {
  local dir="$1" log
  shift
  log="$dir/link.log"
  mkdir -p "$dir"
  configure_and_build "$dir" "$@" -DRELERR_STATIC=ON --target relerr 2>&1 | tee "$log"
  check_static_link "$log"
  static_program="$dir/relerr"
  check_fully_static "$static_program"
}

# The Linux kernel that program $1 asks for in its ABI note.
static_kernel() { readelf -nW "$1" | sed -n 's/.*OS: Linux, ABI: \([0-9.]*\).*/\1/p'; }

# Packs the static build in directory $1 for processor $2 as
# relerr-VERSION-linux-$2-static.tar.gz, checks that it holds what every
# tarball holds (scripts/package_members.sh) and the manual page gzipped,
# and prints its path.
pack_static() {
  local build="$1" version name package
  version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
  name="relerr-$version-linux-$2-static"
  package="$build/$name.tar.gz"
  rm -f "$package"
  (cd "$build" && cpack -G TGZ >/dev/null)
  check_members "$package" "$name/" "$(tar -tzf "$package")" tarball || exit 1
  tar -xzOf "$package" "$name/share/man/man1/relerr.1.gz" | check_manual "$package" || exit 1
  echo "$package"
}

# One line on the sizes: the program $1, the program as packed in $2, and $2.
report_static_sizes() {
  local name
  name="$(basename "$2" .tar.gz)"
  echo "$(basename "$0"): $1: $(wc -c <"$1") bytes ($(tar -xzOf "$2" "$name/bin/relerr" | wc -c) stripped in the package); $2: $(wc -c <"$2") bytes"
}
