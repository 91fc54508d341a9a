#!/usr/bin/env bash
# Runs the benchmark programs and prints every measurement as a ratio to a reference
# measured in the same run. One section per program: add a section for a new program.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${QOR_BIN_DIR:-build/bin}

# ratios PROGRAM REFERENCE [ARGS...]: runs PROGRAM (Google Benchmark) and prints, for each
# benchmark, its throughput in MB/s and its ratio to the benchmark named REFERENCE.
ratios() {
  local prog=$1 ref=$2
  shift 2
  "$BIN/$prog" --benchmark_format=csv "$@" 2>/dev/null | awk -F, -v ref="$ref" '
    /^name,/ { started = 1; next }
    !started { next }
    {
      name = $1; gsub(/"/, "", name)
      n++; names[n] = name; bps[name] = $6
    }
    END {
      if (!(ref in bps) || bps[ref] == 0) { print "  no reference " ref; exit 1 }
      for (i = 1; i <= n; i++) {
        printf "  %-16s %10.1f MB/s   %6.2f x %s\n", names[i], bps[names[i]] / 1e6,
               bps[names[i]] / bps[ref], ref
      }
    }'
}

echo "== checksums: 64 MiB buffer, against memcpy of it (SumKs target: >= 0.25) =="
ratios checksum_bench BM_Memcpy
echo "== packer in process, 4 MiB: decoding against liblzma's LZMA-alone decoder =="
ratios archive_bench BM_LzmaAloneDecode --benchmark_filter='^(BM_UnpackToBuffer|BM_LzmaAloneDecode)$'
echo "== packer in process, 4 MiB: encoding against liblzma's LZMA-alone encoder =="
ratios archive_bench BM_LzmaAloneEncode/iterations:2 \
  --benchmark_filter='^(BM_PackToBuffer|BM_LzmaAloneEncode)/'
./bench/archive.sh  # packer against xz, parallel patch build against sequential

echo "== record files: WRead against cat, compress_bf against cp (WRead target >= 0.5, compress_bf target <= 3) =="
bash bench/recfile.sh

./bench/patch.sh  # a whole patch run at full scale against its floor

bash bench/txn.sh  # the update journal's time and disk space against a run without it
