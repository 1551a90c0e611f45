# The Debian packages a test stage needs, sourced by the stage scripts. A
# stage names what it needs with `need_packages PACKAGE...`: as root the
# missing ones are installed with apt-get; as any other user the stage ends
# with one line that names them and the command that installs them, because
# a stage that quietly skipped its work would let the test command pass
# without it. Without dpkg (not a Debian system) nothing can be checked and
# the stage goes on; its tools then fail in their own words.

# The clang used by the fuzz targets: any release whose packages are named
# clang-N and libclang-rt-N-dev (Debian, 14 and newer).
RELERR_CLANG_VERSION="${RELERR_CLANG_VERSION:-14}"

package_installed() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}

need_packages() {
  command -v dpkg-query >/dev/null 2>&1 || return 0
  local missing=() pkg
  for pkg in "$@"; do
    package_installed "$pkg" || missing+=("$pkg")
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "$(basename "$0"): missing packages: ${missing[*]}; install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
}
