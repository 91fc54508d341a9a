#!/usr/bin/env bash
# The update journal's cost on a full-scale sample installation: the wall time of the update
# steps (unpacking done to the final message) and of the whole run with the journal against
# the same run without it, on the same files in the same run (target <= 1.10), and the extra
# disk space the journal takes while the update runs (target <= 10 MB plus the sizes of the
# record files changed in place).
# Usage: bench/txn.sh [RUNS]   (best of RUNS timings per mode, default 3)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${QOR_BIN_DIR:-$root/build/bin}"
runs="${1:-3}"
for tool in "$bin/qor" "$bin/patch2100_1" "$bin/txn_bench"; do
  [ -x "$tool" ] || { echo "txn.sh: $tool is not built" >&2; exit 1; }
done

# On the build's disk, as an installation would be (not in memory): flushes cost what they
# cost on a disk.
mkdir -p "$root/build"
work="$(mktemp -d "$root/build/bench-txn.XXXXXX")"
trap '[ -n "${TXN_KEEP:-}" ] || rm -rf "$work"' EXIT
mkdir -p "$work/c" "$work/d"
drives="C=$work/c;D=$work/d"

seconds() { awk -v s="$1" 'BEGIN { printf "%.3f", s }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
less() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
QOR_DRIVES="$drives" "$bin/qor" sample --out 'C:\s' --scale full --variant lpd >/dev/null
install="$work/c/s/install"
"$bin/qor" patch build --image "$bin/patch2100_1" --items "$work/c/s/items" \
  --std1-size "$(cat "$work/c/s/std1size.txt")" -o "$work/patch.bin" >/dev/null
mv "$install" "$work/pristine"

fresh() {
  rm -rf "$install"
  cp -a "$work/pristine" "$install"
  cp "$work/patch.bin" "$install/Exe/patch2100_1.exe"
  sync
}

now() { date +%s.%N; }
declare -A best_update best_total
best_sync=""
for ((r = 0; r < runs; r++)); do
  for mode in plain journal; do  # alternated, so that drift in the machine's load is shared
    fresh
    read -r update total < <(QOR_DRIVES="$drives" "$bin/txn_bench" run 'C:\s\install\Exe' "$mode")
    if [ "$mode" = plain ]; then
      # What the plain run leaves to the system's write-back: its files reaching the disk.
      t=$(now)
      sync -f "$install"
      s=$(awk -v a="$(now)" -v b="$t" 'BEGIN { printf "%.6f", a - b }')
      if [ -z "$best_sync" ] || less "$s" "$best_sync"; then best_sync=$s; fi
    fi
    if [ -z "${best_update[$mode]:-}" ] || less "$update" "${best_update[$mode]}"; then
      best_update[$mode]=$update
    fi
    if [ -z "${best_total[$mode]:-}" ] || less "$total" "${best_total[$mode]}"; then
      best_total[$mode]=$total
    fi
  done
done

fresh
read -r plain_peak in_place _ _ < <(QOR_DRIVES="$drives" "$bin/txn_bench" space 'C:\s\install\Exe' "$install" plain)
fresh
read -r journal_peak _ backups replaced < <(QOR_DRIVES="$drives" "$bin/txn_bench" space 'C:\s\install\Exe' "$install" journal)
extra=$((journal_peak - plain_peak))
own=$((backups - replaced))
allowed=$((10 * 1048576 + in_place))

echo "update steps (best of $runs): journal $(seconds "${best_update[journal]}") s," \
  "plain $(seconds "${best_update[plain]}") s, ratio" \
  "$(ratio "${best_update[journal]}" "${best_update[plain]}") (target <= 1.10)"
echo "whole run (best of $runs): journal $(seconds "${best_total[journal]}") s," \
  "plain $(seconds "${best_total[plain]}") s, ratio" \
  "$(ratio "${best_total[journal]}" "${best_total[plain]}") (target <= 1.10)"
echo "plain update steps plus the flush of what they wrote (sync -f, best of $runs):" \
  "$(seconds "$(awk -v a="${best_update[plain]}" -v b="$best_sync" 'BEGIN { print a + b }')") s;" \
  "journal/that ratio $(ratio "${best_update[journal]}" "$(awk -v a="${best_update[plain]}" -v b="$best_sync" 'BEGIN { print a + b }')")"
echo "installation growth during the update: journal $(mb "$journal_peak") MB," \
  "plain $(mb "$plain_peak") MB; extra $(mb "$extra") MB"
echo "  of which originals of replaced files kept by rename: $(mb "$replaced") MB;" \
  "journal, undo log and record-file copies: $(mb "$own") MB" \
  "(target <= 10 MB + $(mb "$in_place") MB of record files changed in place = $(mb "$allowed") MB)"
