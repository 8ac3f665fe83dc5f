#!/bin/sh
# Many first-file records: 1,000 fragments of 1,000 letters cut at even
# steps from E. coli 536, searched against K. pneumoniae 1084 with the
# fragments as the first file and as the second file, next to blastn
# -task dc-megablast (fragments as -query, genome as -subject); then 16,000
# records of 20 letters cut from dwv.fa against dwv.fa. Prints wall clock,
# CPU (user + system) and peak memory of each run, and moxil over blastn.
#   bench/records_bench.sh [path/to/moxil] [extra moxil options...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
moxil=${1:-$here/../build/moxil}
[ $# -gt 0 ] && shift
. "$here/data_dir.sh"
[ -x "$moxil" ] || { echo "no moxil binary at $moxil (run make build)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian: time)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
gzip -dc "$data/ecoli536.fa.gz" > "$tmp/ecoli.fa"
gzip -dc "$data/kpneumoniae1084.fa.gz" > "$tmp/genome.fa"
echo "cores available: $(nproc)"

# cut FASTA COUNT LENGTH: COUNT pieces of LENGTH letters at even steps over
# the first record of FASTA.
cut_pieces() {
  awk -v count="$2" -v length_="$3" '
    /^>/ { if (seen++) exit; next }
    { gsub(/[ \t\r]/, ""); text = text $0 }
    END {
      step = int((length(text) - length_) / count)
      for (k = 0; k < count; k++) printf ">piece%d\n%s\n", k + 1, substr(text, k * step + 1, length_)
    }' "$1"
}
cut_pieces "$tmp/ecoli.fa" 1000 1000 > "$tmp/fragments.fa"
cut_pieces "$here/../examples/dwv.fa" 16000 20 > "$tmp/short.fa"

timed() {
  name=$1
  shift
  /usr/bin/time -f "%e %U %S %M" -o "$tmp/$name.time" "$@" > "$tmp/$name.out" 2> "$tmp/$name.err" || {
    echo "$name failed:"; tail -n 5 "$tmp/$name.err"; exit 1; }
  set -- $(tail -n 1 "$tmp/$name.time")
  cpu=$(echo "$2 $3" | awk '{ printf "%.2f", $1 + $2 }')
  echo "$1 $cpu $4" > "$tmp/$name.fig"
  printf '%-28s wall %7.2f s  cpu %7.2f s  peak %5d MiB  lines %d\n' "$name" "$1" "$cpu" $(($4 / 1024)) \
    "$(grep -vc '^#' "$tmp/$name.out" || true)"
}

timed moxil-fragments-first "$moxil" "$@" -d 3 "$tmp/fragments.fa" "$tmp/genome.fa"
timed moxil-fragments-second "$moxil" "$@" -d 3 "$tmp/genome.fa" "$tmp/fragments.fa"
if command -v blastn > /dev/null; then
  timed blastn-dc-megablast blastn -task dc-megablast -query "$tmp/fragments.fa" -subject "$tmp/genome.fa" \
    -outfmt 6 -evalue 10
  for run in moxil-fragments-first moxil-fragments-second; do
    paste "$tmp/$run.fig" "$tmp/blastn-dc-megablast.fig" | awk -v run="$run" \
      '{ printf "%-28s / dc-megablast: wall %.2f  cpu %.2f  peak %.2f\n", run, $1 / $4, $2 / $5, $3 / $6 }'
  done
fi
timed moxil-16000x20-dwv "$moxil" "$@" -d 3 "$tmp/short.fa" "$here/../examples/dwv.fa"
