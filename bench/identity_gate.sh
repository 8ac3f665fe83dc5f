#!/bin/sh
# Byte-identity gate: runs -d 1, -d 2 and -d 5 on every bundled pair and either
# records the outputs or compares them with cmp against a recording.
#   bench/identity_gate.sh record DIR [moxil options...]
#   bench/identity_gate.sh check  DIR [moxil options...]
# Environment: MOXIL (binary, default build/moxil), MOXIL_DATA (the data
# folder), GATE_PAIRS=small (skip the bacterial genomes), GATE_JOBS (parallel runs).
# stderr is compared too, with the CPU and real-time figures masked.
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
# The runs name their inputs relative to $dir, so a copy of a recording compares equal.
cd "$dir"
fasta=fasta
mkdir -p "$fasta"
for f in dwv vdv1 lambda pseudopig pseudocat; do
  [ -f "$fasta/$f.fa" ] || cp "$data/$f.fa" "$fasta/$f.fa"
done
pairs="dwv:vdv1 vdv1:dwv lambda pseudopig:pseudocat pseudocat:pseudopig"
if [ "${GATE_PAIRS:-all}" != small ]; then
  for f in ecoli536 kpneumoniae1084; do
    [ -f "$fasta/$f.fa" ] || gzip -dc "$data/$f.fa.gz" > "$fasta/$f.fa"
  done
  pairs="$pairs ecoli536:kpneumoniae1084 kpneumoniae1084:ecoli536 ecoli536"
fi
jobsfile=$dir/jobs.$$
: > "$jobsfile"
for pair in $pairs; do
  files=$(echo "$pair" | tr ':' ' ' | sed "s#\([^ ]*\)#$fasta/\1.fa#g")
  for d in 1 2 5; do
    echo "$(echo "$pair" | tr ':' '_').d$d|-d $d $* $files" >> "$jobsfile"
  done
done
gate_name='identity gate'
err_filter='sed -e "s/^\\.\\.*\$/<dots>/"'
. "$here/gate_runner.sh"
