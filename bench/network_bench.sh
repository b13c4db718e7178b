#!/usr/bin/env bash
# The network at scale: 20 systems over real binkd and CrashMail, and 100
# over the test carrier, every event in the same second, a burst of batches
# (3 and 2 per system) until nothing moves. Prints per system the sightings
# present, doubled and missing, the rounds to quiet and the archive bytes
# against the minimum. ZARKPOST=path runs another build of zarkpost under the
# same networks (an older one, to compare). WORKERS=w parallel runs (8).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZARK_TESTS=ON >/dev/null
cmake --build build-bench -j4 --target network_bench zarkpost >/dev/null
if [ -n "${ZARKPOST:-}" ]; then export ZARK_ZARKPOST="$ZARKPOST"; fi
build-bench/network_bench fidonet "${FIDONET_SYSTEMS:-20}"
echo
build-bench/network_bench carrier "${CARRIER_SYSTEMS:-100}"
