#!/usr/bin/env bash
# Builds the door optimised and prints two load figures: the CPU that 50
# doors waiting at the main menu use together over 60 seconds, and the time
# from a caller's key to its echo over a pty (median and 99th percentile),
# then the same echo over a socket line with the telnet filter on, for a
# CP437 caller and for a UTF-8 one.
#   bash bench/idle_cpu.sh [--doors N] [--seconds S] [--echo N]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build-bench"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target zarkane door_load >/dev/null
exec "$build/door_load" --door "$build/zarkane" --sample "$top/sample" "$@"
