#!/usr/bin/env bash
# The builds for other systems than this one, as one stage of the test
# command: macOS cross-built with the Zig toolchain, the forced-portable
# POSIX build and the static Linux build, each with the end-to-end suite of
# the given native build where it can run here.
# Usage: bash scripts/test_other_builds.sh native-build-dir
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
native="$(realpath -m "$1")"
echo "=== macOS cross-build (x86_64, arm64)"
bash "$here/scripts/test_macos.sh" "$native-macos"
echo "=== POSIX build with the portable branches forced"
bash "$here/scripts/test_portable.sh" "$native" "$native-portable"
echo "=== static Linux build and its package"
bash "$here/scripts/test_static.sh" "$native" "$native-static"
