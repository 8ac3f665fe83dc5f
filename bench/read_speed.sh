#!/bin/sh
# Read speed of the FASTA reader (MB/s of letters, best of 5) on the E. coli
# genome, plain and gzipped, next to zcat decompressing the same file.
#   bench/read_speed.sh [build directory]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
. "$here/data_dir.sh"
cmake --build "$build" --target read_bench > /dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
gz=$data/ecoli536.fa.gz
gzip -dc "$gz" > "$tmp/ecoli536.fa"
"$build/read_bench" "$tmp/ecoli536.fa" "$gz"
letters=$(grep -v '^>' "$tmp/ecoli536.fa" | tr -d '\n\r' | wc -c)
best=
for round in 1 2 3 4 5; do
  start=$(date +%s.%N)
  zcat "$gz" > /dev/null
  best=$(awk -v s="$start" -v e="$(date +%s.%N)" -v b="$best" \
    'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
done
awk -v f="$gz" -v n="$letters" -v t="$best" \
  'BEGIN { printf "zcat %s\t%d letters\t%.3f s\t%.0f MB/s of letters\n", f, n, t, n / t / 1e6 }'
