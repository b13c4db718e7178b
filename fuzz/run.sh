#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan) and runs each
# one for a while from its seed corpus; a broken invariant or a crash fails
# the run and leaves the input in build-fuzz/artifacts/<target>/.
#   fuzz/run.sh [seconds per target] [parallel targets]
# The test command runs them briefly; fuzz/run_long.sh runs them long. The
# value profile steers inputs towards the limits the invariants compare.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-4}
parallel=${2:-4}
build=$(realpath -m "${ZARK_FUZZ_BUILD:-build-fuzz}")
# Where the inputs found worth keeping go (never into the seed corpus of the
# repository): fresh for a short run, kept between long runs.
work=${ZARK_FUZZ_CORPUS:-}

cmake -S . -B "$build" -DZARK_FUZZ=ON -DZARK_TESTS=OFF -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j"$(nproc)" --target $(cd fuzz && ls *_fuzz.cc | sed 's/\.cc$//') >/dev/null

if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_one() {
  local target=$1 seconds=$2 build=$3 work=$4
  local name=${target%_fuzz}
  mkdir -p "$work/$name" "$build/artifacts/$target"
  local log="$build/artifacts/$target/last.log"
  if "$build/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=8192 \
       -use_value_profile=1 \
       -print_final_stats=1 -artifact_prefix="$build/artifacts/$target/" \
       "$work/$name" "$PWD/fuzz/corpus/$name" >"$log" 2>&1; then
    printf '%-24s ok   %12s inputs\n' "$target" "$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
  else
    printf '%-24s FAIL (see %s)\n' "$target" "$log"
    grep -A3 'INVARIANT BROKEN\|ERROR:\|runtime error' "$log" | head -20
    return 1
  fi
}
export -f run_one
ls fuzz/*_fuzz.cc | xargs -n1 basename | sed 's/\.cc$//' |
  xargs -P"$parallel" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$build" "$work"
