#!/usr/bin/env bash
# Builds the door optimised and prints its load figures: the CPU that 50
# doors waiting at the main menu use together over 60 seconds, the time from
# the first key of a prompt to the door's answer, and from a key inside an
# answer to its echo over a pty (median and 99th percentile each), the echo
# again with a sysop's monitor attached that never reads, then the same echo
# over a socket line with the telnet filter on, for a CP437 caller and for a
# UTF-8 one, beside cat on a pty as the anchor.
#   bash bench/idle_cpu.sh [--doors N] [--seconds S] [--echo N] [--first-keys N]
#   bash bench/idle_cpu.sh --matrix KEYS   (first key and echo with telnet
#     commands before each key and the monitor socket busy, beside cat)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build-bench"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZARK_TESTS=ON >/dev/null
cmake --build "$build" -j2 --target zarkane door_load >/dev/null
exec "$build/door_load" --door "$build/zarkane" --sample "$top/sample" "$@"
