#!/bin/sh
# Times moxil -d 3 on the two bacterial genomes next to the peers that are
# installed (blastn -task dc-megablast, lastz), in one run on the same files,
# and reports wall clock, CPU, peak memory and the E. coli letters covered by
# significant alignments (E < 1e-5; all of lastz's, which has no E-values).
#   bench/compare_peers.sh [path/to/moxil]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
moxil=${1:-$here/../build/moxil}
. "$here/data_dir.sh"
[ -x "$moxil" ] || { echo "no moxil binary at $moxil (run make build)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian: time)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
gzip -dc "$data/ecoli536.fa.gz" > "$tmp/a.fa"
gzip -dc "$data/kpneumoniae1084.fa.gz" > "$tmp/b.fa"

timed() {
  name=$1
  shift
  /usr/bin/time -f "%e %U %M" -o "$tmp/$name.time" "$@" > "$tmp/$name.out" 2> "$tmp/$name.err"
  set -- $(cat "$tmp/$name.time")
  printf '%-22s wall %7.2f s  cpu %7.2f s  peak %5d MiB' "$name" "$1" "$2" $(($3 / 1024))
}

# Letters of the first genome covered by the intervals on stdin ("start end", 0-based, end exclusive).
covered() {
  sort -n -k1,1 -k2,2 | awk '{ if (NR == 1 || $1 > e) { t += e - s; s = $1; e = $2 } else if ($2 > e) e = $2 }
                           END { t += e - s; print t }'
}

timed moxil "$moxil" -d 3 "$tmp/a.fa" "$tmp/b.fa"
echo "  covered $(awk '!/^#/ && $9 < 1e-5 { print $1 - 1, $2 }' "$tmp/moxil.out" | covered) bp"
if command -v blastn > /dev/null; then
  timed blastn-dc-megablast blastn -task dc-megablast -query "$tmp/a.fa" -subject "$tmp/b.fa" -outfmt 6 -evalue 10
  echo "  covered $(awk -F'\t' '$11 < 1e-5 { s = $7; e = $8; if (s > e) { t = s; s = e; e = t } print s - 1, e }' \
    "$tmp/blastn-dc-megablast.out" | covered) bp"
fi
if command -v lastz > /dev/null; then
  timed lastz lastz "$tmp/a.fa" "$tmp/b.fa" --format=general
  echo "  covered $(awk -F'\t' '!/^#/ { print $5, $6 }' "$tmp/lastz.out" | covered) bp"
fi
