#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# Every include points down the house: a wrong one fails here, before the build.
python3 scripts/check_layers.py
# The optimised build the run command uses must compile without warnings too,
# and without the test dependencies.
cmake -S . -B build -DZARK_WERROR=ON -DZARK_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target zarkane zarkpost
cmake -S . -B build-test -DZARK_SANITIZE=ON -DZARK_WERROR=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-test -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Calls over ptys measure real seconds: keep the parallel runs few.
jobs=$(nproc); [ "$jobs" -le 4 ] || jobs=4
cd build-test && ctest --output-on-failure -j"$jobs" </dev/null
cd ..
# Every fuzz target a few seconds from its seed corpus (fuzz/run_long.sh runs
# them long): about a minute in all, with their own clang build.
bash fuzz/run.sh 4 "$jobs"
