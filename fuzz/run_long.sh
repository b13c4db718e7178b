#!/usr/bin/env bash
# Runs every fuzz target long (10 minutes each by default), keeping what the
# targets find in build-fuzz/corpus, so that the next long run goes on from
# there:  fuzz/run_long.sh [seconds per target] [parallel targets]
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build-fuzz/corpus
ZARK_FUZZ_CORPUS=$PWD/build-fuzz/corpus exec bash fuzz/run.sh "${1:-600}" "${2:-4}"
