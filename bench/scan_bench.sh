#!/bin/sh
# Times the comparison of the two bacterial genomes (E. coli 536 against
# K. pneumoniae 1084): wall-clock seconds, peak memory, and the run report's
# hit counts and per-stage CPU times.
#   bench/scan_bench.sh [path/to/moxil] [extra moxil options...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
moxil=${1:-$here/../build/moxil}
[ $# -gt 0 ] && shift
. "$here/data_dir.sh"
[ -x "$moxil" ] || { echo "no moxil binary at $moxil (run make build)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
gzip -dc "$data/ecoli536.fa.gz" > "$tmp/ecoli536.fa"
gzip -dc "$data/kpneumoniae1084.fa.gz" > "$tmp/kpneumoniae1084.fa"

echo "moxil $* -d 0 ecoli536.fa kpneumoniae1084.fa"
if [ -x /usr/bin/time ]; then
  /usr/bin/time -v "$moxil" "$@" -d 0 "$tmp/ecoli536.fa" "$tmp/kpneumoniae1084.fa" \
    > "$tmp/out.txt" 2> "$tmp/err.txt"
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$tmp/err.txt")
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$tmp/err.txt")
  user=$(sed -n 's/.*User time (seconds): //p' "$tmp/err.txt")
  echo "wall clock      : $wall"
  echo "user cpu        : ${user}s"
  echo "peak memory     : $((rss / 1024)) MiB"
else
  start=$(date +%s)
  "$moxil" "$@" -d 0 "$tmp/ecoli536.fa" "$tmp/kpneumoniae1084.fa" > "$tmp/out.txt" 2> "$tmp/err.txt"
  echo "wall clock      : $(( $(date +%s) - start ))s (no /usr/bin/time: peak memory not measured)"
fi
echo "alignments      : $(grep -c . "$tmp/out.txt" || true) output lines"
# The first block of the report: the strands that did the work.
grep -m 8 -E "single hit|chains built|align. tested|align. detected|cpu-time" "$tmp/err.txt"
grep -E "real-time" "$tmp/err.txt"
echo "(cpu-times per strand read the process clock: each includes the other strand's work)"
