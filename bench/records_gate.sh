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
suffix=$([ "$mode" = record ] && echo "" || echo ".new")
export moxil dir suffix
sort -r "$jobsfile" | xargs -P "$jobs" -I{} sh -c '
  name=$(echo "{}" | cut -d"|" -f1); args=$(echo "{}" | cut -d"|" -f2)
  set +e
  $moxil $args > "$dir/$name.out$suffix" 2> "$dir/$name.err.raw$suffix"
  echo $? > "$dir/$name.status$suffix"
  sed -e "s/cpu-time = .*/cpu-time = */" -e "s/real-time spent = .*/real-time spent = */" \
    -e "s/\.//g" "$dir/$name.err.raw$suffix" | LC_ALL=C sort > "$dir/$name.err$suffix"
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
  [ $status = 0 ] && echo "records gate: all $(wc -l < "$jobsfile") runs identical"
else
  echo "recorded $(wc -l < "$jobsfile") runs in $dir"
fi
rm -f "$jobsfile"
exit $status
