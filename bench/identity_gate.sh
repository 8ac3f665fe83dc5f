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
suffix=$([ "$mode" = record ] && echo "" || echo ".new")
export moxil dir suffix
# Longest runs first, so the parallel runs end together.
sort -r "$jobsfile" | xargs -P "$jobs" -I{} sh -c '
  name=$(echo "{}" | cut -d"|" -f1); args=$(echo "{}" | cut -d"|" -f2)
  set +e
  $moxil $args > "$dir/$name.out$suffix" 2> "$dir/$name.err.raw$suffix"
  echo $? > "$dir/$name.status$suffix"
  sed -e "s/cpu-time = .*/cpu-time = */" -e "s/real-time spent = .*/real-time spent = */" \
    -e "s/^\.\.*$/<dots>/" "$dir/$name.err.raw$suffix" > "$dir/$name.err$suffix"
  rm -f "$dir/$name.err.raw$suffix"'
status=0
if [ "$mode" = check ]; then
  while IFS='|' read -r name args; do
    for part in out err status; do
      if ! cmp -s "$dir/$name.$part" "$dir/$name.$part.new"; then
        echo "DIFFERS: $name.$part ($args)"
        status=1
      fi
    done
  done < "$jobsfile"
  [ $status = 0 ] && echo "identity gate: all $(wc -l < "$jobsfile") runs identical"
else
  echo "recorded $(wc -l < "$jobsfile") runs in $dir"
fi
rm -f "$jobsfile"
exit $status
