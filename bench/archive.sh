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
export work qor
trap 'rm -rf "$work"' EXIT
"$bin/archive_bench" make-data "$work"

# pair N A B: runs exported functions A and B alternately N times each (so both meet the
# same load on a shared machine) and sets wall_a, wall_b (shortest wall times) and cpu_a, cpu_b
# (smallest user + system times), in seconds.
pair() {
  local n="$1" a="$2" b="$3" f t
  wall_a="" wall_b="" cpu_a="" cpu_b=""
  for ((i = 0; i < n; i++)); do
    for f in "$a" "$b"; do
      /usr/bin/time -f "%e %U %S" -o "$work/time" bash -c "$f"
      read -r -a t <"$work/time"
      local wall="${t[0]}" cpu
      cpu=$(awk -v u="${t[1]}" -v s="${t[2]}" 'BEGIN { printf "%.2f", u + s }')
      if [ "$f" = "$a" ]; then
        wall_a=$(min "$wall_a" "$wall") cpu_a=$(min "$cpu_a" "$cpu")
      else
        wall_b=$(min "$wall_b" "$wall") cpu_b=$(min "$cpu_b" "$cpu")
      fi
    done
  done
}

min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 == 0) print "-"; else printf "%.2f", a / b }'; }

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores" \
  "(a busy machine stretches wall times; cpu times are steadier but show no parallelism)"

# Packing: the same 12 MiB input, the same encoder settings.
xz_pack() { xz --format=lzma --lzma1=preset=9,dict=8MiB -c "$work/data12" >"$work/data12.lzma"; }
qor_pack() { "$qor" pack "$work/data12" "$work/data12.pk" >/dev/null; }
export -f qor_pack xz_pack
pair "$runs" qor_pack xz_pack
echo "pack 12 MiB: PackFile ${wall_a} s (cpu ${cpu_a} s), xz ${wall_b} s (cpu ${cpu_b} s);" \
  "time ratio $(ratio "$wall_a" "$wall_b"), cpu ratio $(ratio "$cpu_a" "$cpu_b") (target <= 1.10);" \
  "sizes $(stat -c %s "$work/data12.pk") / $(stat -c %s "$work/data12.lzma") bytes"

# Unpacking: the stream PackFile wrote, read by both (xz without the filter byte).
tail -c +2 "$work/data12.pk" >"$work/stream.lzma"
xz_unpack() { xz --format=lzma -dc "$work/stream.lzma" >"$work/data12.xz.out"; }
qor_unpack() { "$qor" unpack "$work/data12.pk" "$work/data12.qor.out" >/dev/null; }
export -f qor_unpack xz_unpack
pair "$((runs * 3))" qor_unpack xz_unpack
cmp -s "$work/data12.xz.out" "$work/data12" && cmp -s "$work/data12.qor.out" "$work/data12" ||
  { echo "archive.sh: unpacked data differs" >&2; exit 1; }
echo "unpack 12 MiB: UnPackFile ${wall_a} s (cpu ${cpu_a} s), xz ${wall_b} s (cpu ${cpu_b} s);" \
  "throughput ratio $(ratio "$wall_b" "$wall_a"), by cpu $(ratio "$cpu_b" "$cpu_a") (target >= 0.90)"

# The patch build: 17 items, 50.5 MiB, on two workers against one.
build() {
  "$qor" patch build --image "$work/image" --items "$work/items" --std1-size 170756057 \
    -j "$1" -o "$work/patch$1.exe" >/dev/null
}
build_seq() { build 1; }
build_par() { build 2; }
export -f build build_seq build_par
pair "$(((runs + 1) / 2))" build_par build_seq
cmp -s "$work/patch1.exe" "$work/patch2.exe" || { echo "archive.sh: builds differ" >&2; exit 1; }
"$qor" patch verify "$work/patch2.exe" >/dev/null
echo "patch build 50.5 MiB: 2 workers ${wall_a} s (cpu ${cpu_a} s), 1 worker ${wall_b} s" \
  "(cpu ${cpu_b} s); time ratio $(ratio "$wall_a" "$wall_b") (target <= 0.60)"
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
