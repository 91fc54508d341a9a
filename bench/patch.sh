#!/usr/bin/env bash
# A whole run of the patch program on a full-scale sample installation, against a floor
# measured in the same run on the same files: reading the patch file once, decoding every
# item with xz, and copying the files the update replaces. Prints wall times, their ratio
# (target <= 1.3) and the run's peak resident memory (target <= 100 MB).
# Usage: bench/patch.sh [RUNS]   (best of RUNS timings per measurement, default 3)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${QOR_BIN_DIR:-$root/build/bin}"
runs="${1:-3}"
for tool in "$bin/qor" "$bin/patch2100_1"; do
  [ -x "$tool" ] || { echo "patch.sh: $tool is not built" >&2; exit 1; }
done
command -v xz >/dev/null || { echo "patch.sh: xz is not installed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "patch.sh: /usr/bin/time is not installed" >&2; exit 1; }

# On the build's disk, as an installation would be (not in memory).
mkdir -p "$root/build"
work="$(mktemp -d "$root/build/bench-patch.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c" "$work/d" "$work/floor"
drives="C=$work/c;D=$work/d"

seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
now() { date +%s%N; }

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

start=$(now)
QOR_DRIVES="$drives" "$bin/qor" sample --out 'C:\s' --scale full --variant lpd >/dev/null
echo "qor sample --scale full: $(seconds $(($(now) - start))) s"
install="$work/c/s/install"
items="$work/c/s/items"
patch="$work/patch2100_1.exe"

start=$(now)
"$bin/qor" patch build --image "$bin/patch2100_1" --items "$items" \
  --std1-size "$(cat "$work/c/s/std1size.txt")" -o "$patch" >/dev/null
echo "qor patch build: $(seconds $(($(now) - start))) s, patch file $(stat -c %s "$patch") bytes"
mv "$install" "$work/pristine"

# The stored items as xz reads them: each without its leading filter byte.
size=$(stat -c %s "$patch")
word() { od -An -t u4 -j "$1" -N 4 "$patch" | tr -d ' '; }
offset=$(word $((size - 152)))
for i in $(seq 0 16); do
  packed=$(word $((size - 144 + 4 * i)))
  dd if="$patch" of="$work/floor/item$i.lzma" iflag=skip_bytes,count_bytes \
    skip=$((offset + 1)) count=$((packed - 1)) status=none
  offset=$((offset + packed))
done
replaced=(rupdt.016 uupdt.016 r320.std u320.std a3 rf181 rf281 rf481 rf581 uf181 uf281 uf481
  uf581)

floor() {
  cat "$patch" >/dev/null
  for i in $(seq 0 16); do xz --format=lzma -dc "$work/floor/item$i.lzma" >/dev/null; done
  for name in "${replaced[@]}"; do cp "$items/$name" "$work/floor/$name"; done
}

best_run="" best_floor="" peak=0
for ((r = 0; r < runs; r++)); do
  rm -rf "$install"
  cp -a "$work/pristine" "$install"
  cp "$patch" "$install/Exe/patch2100_1.exe"
  sync
  start=$(now)
  (cd "$install/Exe" && QOR_DRIVES="$drives" /usr/bin/time -v -o "$work/time.txt" \
    ./patch2100_1.exe </dev/null >"$work/out.txt")
  t=$(($(now) - start))
  grep -q "выполнены" "$work/out.txt" || { echo "patch.sh: the run failed:" >&2; cat "$work/out.txt" >&2; exit 1; }
  rss=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time.txt")
  [ "$rss" -gt "$peak" ] && peak=$rss
  if [ -z "$best_run" ] || [ "$t" -lt "$best_run" ]; then best_run=$t; fi

  start=$(now)
  floor
  t=$(($(now) - start))
  if [ -z "$best_floor" ] || [ "$t" -lt "$best_floor" ]; then best_floor=$t; fi
done

echo "patch run (best of $runs): $(seconds "$best_run") s;" \
  "floor (read the patch file, xz -dc every item, copy the replaced files): $(seconds "$best_floor") s"
echo "time ratio $(ratio "$best_run" "$best_floor") (target <= 1.30);" \
  "peak resident memory $((peak / 1024)) MB (target <= 100 MB)"
