#!/usr/bin/env bash
# The packer against xz on the same data, and the parallel patch build against a sequential
# one; prints times and ratios. Data is generated deterministically by archive_bench.
# Usage: bench/archive.sh [RUNS]   (best of RUNS timings per measurement, default 3)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${QOR_BIN_DIR:-$root/build/bin}"
runs="${1:-3}"
qor="$bin/qor"
for tool in "$qor" "$bin/archive_bench"; do
  [ -x "$tool" ] || { echo "archive.sh: $tool is not built" >&2; exit 1; }
done
command -v xz >/dev/null || { echo "archive.sh: xz is not installed" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bin/archive_bench" --make-data "$work"

# best_of N CMD...: the shortest wall time of N runs of CMD, in seconds.
best_of() {
  local n="$1" best="" start end t
  shift
  for ((i = 0; i < n; i++)); do
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    t=$((end - start))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.3f", ns / 1e9 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

# Packing: the same 12 MiB input, the same encoder settings.
xz_pack() { xz --format=lzma --lzma1=preset=9,dict=8MiB -c "$work/data12" >"$work/data12.lzma"; }
qor_pack() { "$qor" pack "$work/data12" "$work/data12.pk" >/dev/null; }
t_xz_pack=$(best_of "$runs" xz_pack)
t_qor_pack=$(best_of "$runs" qor_pack)
echo "pack 12 MiB: PackFile ${t_qor_pack} s, xz ${t_xz_pack} s;" \
  "time ratio $(ratio "$t_qor_pack" "$t_xz_pack") (target <= 1.10);" \
  "sizes $(stat -c %s "$work/data12.pk") / $(stat -c %s "$work/data12.lzma") bytes"

# Unpacking: the stream PackFile wrote, read by both (xz without the filter byte).
tail -c +2 "$work/data12.pk" >"$work/stream.lzma"
xz_unpack() { xz --format=lzma -dc "$work/stream.lzma" >"$work/data12.xz.out"; }
qor_unpack() { "$qor" unpack "$work/data12.pk" "$work/data12.qor.out" >/dev/null; }
t_xz_unpack=$(best_of "$((runs * 3))" xz_unpack)
t_qor_unpack=$(best_of "$((runs * 3))" qor_unpack)
cmp -s "$work/data12.xz.out" "$work/data12" && cmp -s "$work/data12.qor.out" "$work/data12" ||
  { echo "archive.sh: unpacked data differs" >&2; exit 1; }
echo "unpack 12 MiB: UnPackFile ${t_qor_unpack} s, xz ${t_xz_unpack} s;" \
  "throughput ratio $(ratio "$t_xz_unpack" "$t_qor_unpack") (target >= 0.90)"

# The patch build: 17 items, 50.5 MiB, on two workers against one.
build() {
  "$qor" patch build --image "$work/image" --items "$work/items" --std1-size 170756057 \
    -j "$1" -o "$work/patch$1.exe" >/dev/null
}
build_seq() { build 1; }
build_par() { build 2; }
build_runs=$(((runs + 1) / 2))
t_seq=$(best_of "$build_runs" build_seq)
t_par=$(best_of "$build_runs" build_par)
cmp -s "$work/patch1.exe" "$work/patch2.exe" || { echo "archive.sh: builds differ" >&2; exit 1; }
"$qor" patch verify "$work/patch2.exe" >/dev/null
echo "patch build 50.5 MiB: 2 workers ${t_par} s, 1 worker ${t_seq} s;" \
  "time ratio $(ratio "$t_par" "$t_seq") (target <= 0.60)"
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
