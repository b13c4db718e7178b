#!/usr/bin/env bash
# Whole zarkpost runs against fair anchors, timed as interleaved pairs
# (figure, anchor, figure, anchor, ...) so that the load of other work on the
# machine falls on both sides of each pair; prints the medians and the median
# and range of the pair ratios.
#   - toss: a run that unpacks a received archive of 100,000 records (the
#     received UFO.TMP may hold at most 64 MiB, about 324,000 records),
#     checks its batch, appends to a 1,000,000-record UFO.DAT with its syncs
#     and, in the second figure, forwards the archive to two more nodes;
#     against `unzip -p ... UFO.TMP >> UFO.DAT` and `sync UFO.DAT`;
#   - pack: a run that packs a ufo.tmp of 100,000 and 1,000,000 records
#     (node.dat empty) against `pigz -6 -p N` of the same file, N the
#     exchanger's thread count (the machine's cores, at most eight), and
#     against the same with its output synced.
#
#   bench/exchanger_bench.sh     (PAIRS=9; ZARKPOST=path to time another build)
set -euo pipefail
cd "$(dirname "$0")/.."
PAIRS=${PAIRS:-9}
if [ -z "${ZARKPOST:-}" ]; then
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZARK_TESTS=ON >/dev/null
  cmake --build build-bench -j4 --target zarkpost >/dev/null
  ZARKPOST=$PWD/build-bench/zarkpost
fi
threads=$(nproc); [ "$threads" -gt 8 ] && threads=8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# 207-byte records of sighting-like text, every one different.
records() {
  awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++)
    printf "%-25s%-10s%-25s%-10s%-10s%-5s%-15s%-15s%-15s%-77s", "SAUCER " i % 97, "06/24/47",
      "MOUNT RAINIER " i, "WA", (i % 12 + 1) ":00PM", "CE" i % 4, i % 9 + 1, "NONE", i % 60 " MINUTES",
      "NINE OBJECTS IN A CHAIN, REPORT " i }'
}
records 100000 > rec100k
records 1000000 > rec1m
cp rec1m base1m
printf '1\r\n100\r\n1\r\n0\r\n' > SEENBY.DAT
cp rec100k UFO.TMP
zip -q received.zip SEENBY.DAT UFO.TMP
rm UFO.TMP

door() {  # a fresh door directory: $1 = node.dat contents
  rm -rf door && mkdir -p door/net door/in
  printf 'Bench\r\n1\r\n234\r\n56\r\n0\r\n%s\r\n%s\r\n%s\r\n' "$work/door" "$work/door/net" "$work/door/in" > door/MAIL.CFG
  printf "$1" > door/node.dat
}
now() { date +%s%N; }
# Times "$@" in ms on stdout.
timed() { local t0 t1; t0=$(now); "$@" >/dev/null; t1=$(now); echo $(( (t1 - t0) / 1000 )); }
run_zarkpost() { (cd door && "$ZARKPOST"); }
anchor_toss() { unzip -p received.zip UFO.TMP >> dat && sync dat; }

# pairs NAME ANCHOR-NAME PREPARE-FIGURE FIGURE PREPARE-ANCHOR ANCHOR
pairs() {
  local name=$1 anchor=$2 prep_a=$3 fig=$4 prep_b=$5 anc=$6 i a b out=""
  for i in $(seq 0 "$PAIRS"); do
    $prep_a; sync; a=$(timed $fig)
    $prep_b; sync; b=$(timed $anc)
    [ "$i" -eq 0 ] && continue  # the first pair warms up
    out+="$a $b"$'\n'
  done
  printf '%s' "$out" | awk -v name="$name" -v anchor="$anchor" '
    function median(v, n,   i, j, t) { for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
    { n++; a[n] = $1 / 1000; b[n] = $2 / 1000; r[n] = $1 / $2; lo = (n == 1 || r[n] < lo) ? r[n] : lo; hi = (n == 1 || r[n] > hi) ? r[n] : hi }
    END { ra = median(r, n); ma = median(a, n); mb = median(b, n)
      printf "  %-48s %8.1f ms | %-40s %8.1f ms | ratio %5.2f (%.2f-%.2f, %d pairs)\n", name, ma, anchor, mb, ra, lo, hi, n }'
}

prep_toss() { door '1\r\n100\r\n1\r\n0\r\n'; cp base1m door/UFO.DAT; cp received.zip door/in/10000000.UFO; }
prep_forward() { door '1\r\n100\r\n1\r\n0\r\n1\r\n100\r\n2\r\n0\r\n1\r\n100\r\n3\r\n0\r\n'; cp base1m door/UFO.DAT; cp received.zip door/in/10000000.UFO; }
prep_anchor_toss() { cp base1m dat; }
check_toss() { [ "$(stat -c %s door/UFO.DAT)" = $((1100000 * 207)) ] || { echo "the toss left the wrong size" >&2; exit 1; }; }

echo "Interleaved pairs on this machine ($(nproc) cores, loaded by other work alike for both sides); zarkpost: $ZARKPOST"
echo "toss of 100,000 received records into a 1,000,000-record UFO.DAT (on disk, every run from fresh copies):"
prep_toss; run_zarkpost >/dev/null; check_toss
pairs "zarkpost run, no forward" "unzip -p ... UFO.TMP >> UFO.DAT; sync" prep_toss run_zarkpost prep_anchor_toss anchor_toss
pairs "zarkpost run, forward to two nodes" "unzip -p ... UFO.TMP >> UFO.DAT; sync" prep_forward run_zarkpost prep_anchor_toss anchor_toss

for n in 100000 1000000; do
  file=rec100k; [ "$n" = 1000000 ] && file=rec1m
  prep_pack() { door ''; cp "$file" door/UFO.TMP; }
  prep_pigz() { rm -f packed.gz; }
  pigz_pack() { pigz -6 -p "$threads" -c "$file" > packed.gz; }
  pigz_pack_sync() { pigz_pack && sync packed.gz; }
  echo "pack of a ufo.tmp of $n records (node.dat empty), zarkpost on $threads threads:"
  pairs "zarkpost run" "pigz -6 -p $threads" prep_pack run_zarkpost prep_pigz pigz_pack
  # The run ends with its archive and every step on disk: the same anchor
  # with its one file synced shows how much of the gap is the disk's.
  pairs "zarkpost run" "pigz -6 -p $threads; sync" prep_pack run_zarkpost prep_pigz pigz_pack_sync
done
