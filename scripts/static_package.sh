# The checks and the package of a fully static Linux relerr, sourced by the
# stages that build one (scripts/test_static.sh for this processor,
# scripts/test_cross.sh for the others). Each check ends the stage with one
# line that says what is wrong.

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
# relerr-VERSION-linux-$2-static.tar.gz, checks that it holds the program,
# the manual page (gzipped), the README, the copyright file and the
# example, and prints its path.
pack_static() {
  local build="$1" version name package members member
  version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
  name="relerr-$version-linux-$2-static"
  package="$build/$name.tar.gz"
  rm -f "$package"
  (cd "$build" && cpack -G TGZ >/dev/null)
  members="$(tar -tzf "$package")"
  for member in bin/relerr share/man/man1/relerr.1.gz share/doc/relerr/README.md \
                share/doc/relerr/copyright share/doc/relerr/examples/u238_capture.dat; do
    if ! grep -qx "$name/$member" <<<"$members"; then
      echo "$(basename "$0"): $package lacks $member" >&2
      exit 1
    fi
  done
  if ! tar -xzOf "$package" "$name/share/man/man1/relerr.1.gz" | gzip -dc | cmp -s - "$here/relerr.1"; then
    echo "$(basename "$0"): the manual page in $package is not relerr.1 gzipped" >&2
    exit 1
  fi
  echo "$package"
}

# One line on the sizes: the program $1, the program as packed in $2, and $2.
report_static_sizes() {
  local name
  name="$(basename "$2" .tar.gz)"
  echo "$(basename "$0"): $1: $(wc -c <"$1") bytes ($(tar -xzOf "$2" "$name/bin/relerr" | wc -c) stripped in the package); $2: $(wc -c <"$2") bytes"
}
