#!/bin/sh
# Self comparison of ACGTTG tandem repeats of growing length: wall-clock
# seconds, keys removed and single hits of the run report. A run that passes
# the time limit is reported as such.
#   bench/repeat_series.sh [path/to/moxil] [extra moxil options...]
#   LIMIT=120 (seconds per run), LENGTHS="25000 50000 ..." (bp)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
moxil=${1:-$here/../build/moxil}
[ $# -gt 0 ] && shift
limit=${LIMIT:-120}
lengths=${LENGTHS:-"25000 50000 100000 200000 2000000"}
[ -x "$moxil" ] || { echo "no moxil binary at $moxil (run make build)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# ACGTTG repeated, cut to `length` letters, 60 letters a line.
make_repeat() {
  awk -v n="$1" 'BEGIN {
    print ">str" n; unit = "ACGTTG"; line = "";
    for (i = 0; i < n; i++) {
      line = line substr(unit, i % 6 + 1, 1);
      if (length(line) == 60) { print line; line = "" }
    }
    if (line != "") print line }' > "$2"
}

printf '%-9s %-10s %-14s %-14s %s\n' length seconds "keys removed" "single hits" status
for n in $lengths; do
  make_repeat "$n" "$tmp/str.fa"
  start=$(date +%s.%N)
  status=0
  timeout "$limit" "$moxil" -d 3 -r 0 "$@" "$tmp/str.fa" > "$tmp/out" 2> "$tmp/err" || status=$?
  end=$(date +%s.%N)
  secs=$(echo "$end - $start" | bc)
  removed=$(sed -n 's/.*# keys removed *= *f: *\(-\{0,1\}[0-9]*\).*/\1/p' "$tmp/err" | head -1)
  hits=$(sed -n 's/.*# single hit  *= *f: *\(-\{0,1\}[0-9]*\).*/\1/p' "$tmp/err" | head -1)
  [ "$status" = 124 ] && status="timeout ${limit}s"
  printf '%-9s %-10.2f %-14s %-14s %s\n' "$n" "$secs" "${removed:--}" "${hits:--}" "$status"
done
