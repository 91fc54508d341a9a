#!/usr/bin/env bash
# Record-file throughput beside the host's own tools, on the same files in the same run:
# sequential WRead of a 100 MiB simple file against `cat FILE > /dev/null`, and compress_bf
# of a 100 MiB composite file with 30 % unused space against `cp`. Prints the ratios. Both
# sides are timed the same way, as whole processes started from this script, so process
# start-up and the clock's own cost fall on both.
set -euo pipefail
BIN="${QOR_BIN_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build/bin}"
MIB="${RECFILE_BENCH_MIB:-100}"
work="$(mktemp -d "${TMPDIR:-/tmp}/qor-recfile-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
elapsed() { awk -v a="$(now)" -v b="$1" 'BEGIN { printf "%.6f", a - b }'; }
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b) ? a : b }'; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

"$BIN/recfile_bench" make-simple "$work/simple.rec" "$MIB"
"$BIN/recfile_bench" make-composite "$work/comp.bf" "$MIB" 30

cat "$work/simple.rec" > /dev/null  # warm the cache for both readers
best_cat=999; best_read=999
for _ in 1 2 3; do
  t=$(now); cat "$work/simple.rec" > /dev/null; c=$(elapsed "$t")
  t=$(now); "$BIN/recfile_bench" read "$work/simple.rec" > /dev/null; r=$(elapsed "$t")
  best_cat=$(min "$c" "$best_cat")
  best_read=$(min "$r" "$best_read")
done
size=$(stat -c %s "$work/simple.rec")
printf 'WRead   %8.1f MiB/s   cat %8.1f MiB/s   WRead/cat throughput ratio %.2f (target >= 0.5)\n' \
  "$(calc "$size / 1048576 / $best_read")" "$(calc "$size / 1048576 / $best_cat")" \
  "$(calc "$best_cat / $best_read")"

best_cp=999; best_comp=999
for _ in 1 2 3; do
  cp "$work/comp.bf" "$work/round.bf"
  t=$(now); cp "$work/comp.bf" "$work/copy.bf"; c=$(elapsed "$t"); rm -f "$work/copy.bf"
  t=$(now); "$BIN/recfile_bench" compress "$work/round.bf" > /dev/null; r=$(elapsed "$t")
  best_cp=$(min "$c" "$best_cp")
  best_comp=$(min "$r" "$best_comp")
done
printf 'compress_bf %7.3f s   cp %7.3f s   compress_bf/cp time ratio %.2f (target <= 3)\n' \
  "$best_comp" "$best_cp" "$(calc "$best_comp / $best_cp")"
