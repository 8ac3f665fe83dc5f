#!/bin/sh
# Byte-identity gate for runs over many first-file records: -d 1, -d 2, -d 5
# and the sort orders -s 43, 62 and 81 (which interleave records) on 1,000
# fragments of E. coli 536 against K. pneumoniae 1084, on pseudopig x
# pseudocat both ways and on lambda; records or compares with cmp.
#   bench/records_gate.sh record DIR [moxil options...]
#   bench/records_gate.sh check  DIR [moxil options...]
# Environment: MOXIL (binary, default build/moxil), MOXIL_DATA, GATE_JOBS.
# stdout and the status must be identical; stderr too once the CPU and
# real-time figures are masked, the progress dots taken out and its lines
# sorted (records searched at the same time print their dots and messages
# in either order).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
mode=${1:?record or check}
dir=${2:?output directory}
shift 2
moxil=$(cd "$(dirname "${MOXIL:-$here/../build/moxil}")" && pwd)/$(basename "${MOXIL:-$here/../build/moxil}")
data=${MOXIL_DATA:-$here/../../shared/data}
[ -d "$data" ] || { echo "no data folder at $data (set MOXIL_DATA)" >&2; exit 1; }
jobs=${GATE_JOBS:-$(nproc)}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
cd "$dir"
fasta=fasta
mkdir -p "$fasta"
for f in lambda pseudopig pseudocat; do
  [ -f "$fasta/$f.fa" ] || cp "$data/$f.fa" "$fasta/$f.fa"
done
[ -f "$fasta/genome.fa" ] || gzip -dc "$data/kpneumoniae1084.fa.gz" > "$fasta/genome.fa"
[ -f "$fasta/fragments.fa" ] ||
  python3 "$here/cut_fragments.py" "$data/ecoli536.fa.gz" 1000 1000 piece > "$fasta/fragments.fa"
jobsfile=$dir/jobs.$$
: > "$jobsfile"
for pair in fragments:genome pseudopig:pseudocat pseudocat:pseudopig lambda; do
  files=$(echo "$pair" | tr ':' ' ' | sed "s#\([^ ]*\)#$fasta/\1.fa#g")
  for opts in "-d 1" "-d 2" "-d 5" "-d 1 -s 43" "-d 2 -s 62" "-d 1 -s 81"; do
    echo "$(echo "$pair" | tr ':' '_').$(echo "$opts" | tr -d ' -')|$opts $* $files" >> "$jobsfile"
  done
done
gate_name='records gate'
err_filter='sed -e "s/\\.//g" | LC_ALL=C sort'
. "$here/gate_runner.sh"
