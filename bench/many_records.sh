#!/bin/sh
# Per-record cost: 16,000 records of 20 bp (cut from the start of E. coli 536)
# against dwv.fa. Prints wall-clock seconds and peak memory.
#   bench/many_records.sh [path/to/moxil] [extra moxil options...]
#   RECORDS=16000 LENGTH=20
set -eu
here=$(cd "$(dirname "$0")" && pwd)
moxil=${1:-$here/../build/moxil}
[ $# -gt 0 ] && shift
data=${MOXIL_DATA:-$here/../../shared/data}
records=${RECORDS:-16000}
length=${LENGTH:-20}
[ -x "$moxil" ] || { echo "no moxil binary at $moxil (run make build)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
gzip -dc "$data/ecoli536.fa.gz" | awk -v n="$records" -v w="$length" '
  /^>/ { next }
  { seq = seq $0; while (length(seq) >= w && k < n) { print ">r" k; print substr(seq, 1, w); seq = substr(seq, w + 1); k++ }
    if (k >= n) exit }' > "$tmp/records.fa"

echo "moxil $* -d 0 records.fa ($records x $length bp) dwv.fa"
/usr/bin/time -f '%e %M' -o "$tmp/time" "$moxil" "$@" -d 0 "$tmp/records.fa" "$data/dwv.fa" \
  > "$tmp/out" 2> "$tmp/err"
read -r wall rss < "$tmp/time"
echo "wall clock      : ${wall}s"
echo "peak memory     : $((rss / 1024)) MiB"
echo "alignments      : $(wc -l < "$tmp/out")"
