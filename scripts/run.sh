#!/usr/bin/env bash
# Installs what is missing, builds, and starts the door on the sample BBS directory.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/deps.sh" run
# Running needs no test dependencies: the programs build without them.
cmake -S "$top" -B "$top/build" -DZARK_TESTS=OFF >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target zarkane zarkpost >/dev/null
work="$top/build/sample-bbs"
# The sample stays pristine in the repository; the door works on a copy,
# which keeps what earlier runs changed and gains files added since.
mkdir -p "$work"
cp -rn "$top/sample/." "$work"
cd "$work"
# A bare run is a local call for the sysop on the sample BBS; any words given
# are passed to the door as they are (EDITOR: the record editor).
[ $# -gt 0 ] || set -- LOCAL
exec "$top/build/zarkane" "$@"
