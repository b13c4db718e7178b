#!/usr/bin/env bash
# Installs what is missing, builds, and starts the door on the sample BBS directory.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/deps.sh"
cmake -S "$top" -B "$top/build" >/dev/null
cmake --build "$top/build" -j"$(nproc)" >/dev/null
work="$top/build/sample-bbs"
# The sample stays pristine in the repository; the door works on a copy.
[ -d "$work" ] || cp -r "$top/sample" "$work"
cd "$work"
# Until the caller's call is built, a bare run opens the sysop's record editor
# on the sample's UFO.DAT; any words given are passed to the door as they are.
[ $# -gt 0 ] || set -- EDITOR
exec "$top/build/zarkane" "$@"
