#!/usr/bin/env bash
# zarkpost's toss of 100,000 received records into a 1,000,000-record UFO.DAT,
# and its pack of a 100,000-record ufo.tmp, next to `cat >>`, `unzip -p >>`
# and `zip -q` doing the same with the same data (median of RUNS runs each).
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-5}
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZARK_TESTS=ON >/dev/null
cmake --build build-bench -j6 --target zarkpost >/dev/null
zarkpost=$PWD/build-bench/zarkpost
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# 207-byte records of sighting-like text, every one different.
awk 'BEGIN { for (i = 0; i < 100000; i++)
  printf "%-25s%-10s%-25s%-10s%-10s%-5s%-15s%-15s%-15s%-77s", "SAUCER " i % 97, "06/24/47",
    "MOUNT RAINIER " i, "WA", (i % 12 + 1) ":00PM", "CE" i % 4, i % 9 + 1, "NONE", i % 60 " MINUTES",
    "NINE OBJECTS IN A CHAIN, REPORT " i }' > rec100k
for i in $(seq 10); do cat rec100k; done > base1m
printf '1\r\n100\r\n1\r\n0\r\n' > SEENBY.DAT
cp rec100k UFO.TMP
zip -q received.zip SEENBY.DAT UFO.TMP
rm UFO.TMP

node() {  # a fresh door directory: $1 = node.dat contents
  rm -rf door && mkdir -p door/net door/in
  printf 'Bench\r\n1\r\n234\r\n56\r\n0\r\n%s\r\n%s\r\n%s\r\n' "$work/door" "$work/door/net" "$work/door/in" > door/MAIL.CFG
  printf "$1" > door/node.dat
}
ms() { echo $(( ($2 - $1) / 1000000 )); }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
now() { date +%s%N; }

toss_zark=() toss_cat=() toss_unzip=() toss_sync=() pack_zark=() pack_zip=()
for run in $(seq "$RUNS"); do
  # The toss: node.dat lists only the sender, so nothing is passed on.
  node '1\r\n100\r\n1\r\n0\r\n'
  cp base1m door/UFO.DAT; cp received.zip door/in/10000000.UFO; sync
  t0=$(now); (cd door && "$zarkpost" >/dev/null); t1=$(now)
  toss_zark+=("$(ms "$t0" "$t1")")
  [ "$(stat -c %s door/UFO.DAT)" = $((1100000 * 207)) ] || { echo "toss wrong size" >&2; exit 1; }
  cp base1m dat; sync
  t0=$(now); cat rec100k >> dat; t1=$(now)
  toss_cat+=("$(ms "$t0" "$t1")")
  cp base1m dat; sync
  t0=$(now); cat rec100k >> dat; sync -d dat; t1=$(now)
  toss_sync+=("$(ms "$t0" "$t1")")
  cp base1m dat; sync
  t0=$(now); unzip -p received.zip UFO.TMP >> dat; sync -d dat; t1=$(now)
  toss_unzip+=("$(ms "$t0" "$t1")")

  # The pack: ufo.tmp of 100,000 records, node.dat empty.
  node ''
  cp rec100k door/UFO.TMP; sync
  t0=$(now); (cd door && "$zarkpost" >/dev/null); t1=$(now)
  pack_zark+=("$(ms "$t0" "$t1")")
  cp rec100k UFO.TMP; rm -f packed.zip; sync
  t0=$(now); zip -q packed.zip SEENBY.DAT UFO.TMP; t1=$(now)
  pack_zip+=("$(ms "$t0" "$t1")")
done

m() { printf '%s\n' "$@" | median; }
zt=$(m "${toss_zark[@]}") ct=$(m "${toss_cat[@]}") st=$(m "${toss_sync[@]}") ut=$(m "${toss_unzip[@]}")
zp=$(m "${pack_zark[@]}") zq=$(m "${pack_zip[@]}")
echo "toss of 100,000 records into 1,000,000 (median of $RUNS, ms):"
echo "  zarkpost run (unzip, toss, on disk)   $zt"
echo "  cat >>                                $ct"
echo "  cat >> then sync                      $st"
echo "  unzip -p >> then sync                 $ut"
awk -v z="$zt" -v c="$ct" -v s="$st" -v u="$ut" 'BEGIN { printf "  ratio to cat >>: %.2f, to cat >> + sync: %.2f, to unzip -p >> + sync: %.2f\n", z / c, z / s, z / u }'
echo "pack of 100,000 records (median of $RUNS, ms):"
echo "  zarkpost run (pack, verify, on disk)  $zp"
echo "  zip -q                                $zq"
awk -v z="$zp" -v q="$zq" 'BEGIN { printf "  ratio to zip -q: %.2f\n", z / q }'
