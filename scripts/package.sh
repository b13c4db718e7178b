#!/usr/bin/env bash
# Builds the Debian package of zarkane and zarkpost (programs stripped, the
# manual pages, the sample door directory, the launch files) in build-pkg/
# and prints its path. Install it with: sudo apt-get install ./zarkane_*.deb
#   scripts/package.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-pkg}
cmake -S "$here" -B "$build" -DZARK_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target zarkane zarkpost
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/zarkane_*.deb
