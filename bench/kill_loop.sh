#!/usr/bin/env bash
# The long form of the suite's kill -9 loop and its two-runs-at-once test:
# ROUNDS rounds (default 100) of a received archive being tossed, passed on
# and a door saving sightings, zarkpost killed at a random moment of it and
# run again; prints how many sightings were lost, doubled or left unsent and
# how many archives were left unattached. ZARKPOST=path runs another build
# of zarkpost (an older one, to compare) under the same loop.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZARK_TESTS=ON >/dev/null
cmake --build build-bench -j6 --target e2e_tests zarkpost >/dev/null
env ZARK_KILL_ROUNDS="${ROUNDS:-100}" ${ZARKPOST:+ZARK_FAULTS_ZARKPOST="$ZARKPOST"} \
  build-bench/e2e_tests --gtest_filter='FaultsTest.Killed*:FaultsTest.TwoRuns*' 2>&1 |
  grep -E '^(kill -9 loop|two runs at once|runs killed)|FAILED  \]|OK \]' || true
