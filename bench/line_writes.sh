#!/usr/bin/env bash
# Builds the door optimised and prints the write() calls (and bytes) with
# which the title screen, the main menu and a record screen reach the
# caller's line, beside cat writing the same number of bytes. Needs strace.
#   bash bench/line_writes.sh
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build-bench"
command -v strace >/dev/null || { echo "line_writes: strace is not installed" >&2; exit 1; }
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZARK_TESTS=ON >/dev/null
cmake --build "$build" -j4 --target zarkane line_writes >/dev/null
exec "$build/line_writes" --door "$build/zarkane" --sample "$top/sample" "$@"
