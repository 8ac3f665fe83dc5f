#!/bin/sh
# Wall time of one moxil run against the sharded workflow (workflow/Snakefile)
# with 1, 4 and 8 local jobs, on fragments cut from the E. coli genome searched
# against the K. pneumoniae genome; every merged output is compared with cmp to
# the single run's.
#   bench/shard_bench.sh [moxil binary]
# Environment: MOXIL_DATA (the data folder), BENCH_DIR (work folder, default
# /tmp/moxil-shard-bench), FRAGMENTS (default 1000), LENGTH (default 1000),
# SHARDS (default 16), JOBS (default "1 4 8"), FORM (default "-d 2").
set -eu
here=$(cd "$(dirname "$0")" && pwd)
moxil=$(cd "$(dirname "${1:-$here/../build/moxil}")" && pwd)/$(basename "${1:-moxil}")
data=${MOXIL_DATA:-$here/../../shared/data}
dir=${BENCH_DIR:-/tmp/moxil-shard-bench}
fragments=${FRAGMENTS:-1000}
length=${LENGTH:-1000}
shards=${SHARDS:-16}
jobs=${JOBS:-"1 4 8"}
form=${FORM:-"-d 2"}
mkdir -p "$dir"
first=$dir/ecoli_fragments.fa
second=$dir/kpneumoniae1084.fa
[ -f "$first" ] || "$here/cut_fragments.py" "$data/ecoli536.fa.gz" "$fragments" "$length" eco > "$first"
[ -f "$second" ] || gzip -dc "$data/kpneumoniae1084.fa.gz" > "$second"
seconds() { date +%s.%N; }
elapsed() { awk "BEGIN { print $2 - $1 }"; }

echo "first file: $(grep -c '>' "$first") fragments of $length letters from ecoli536; second: kpneumoniae1084"
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
start=$(seconds)
"$moxil" $form "$first" "$second" > "$dir/single.out" 2> "$dir/single.err"
end=$(seconds)
printf "%-28s %8.1f s\n" "single run" "$(elapsed "$start" "$end")"
for j in $jobs; do
  out=$dir/workflow-$j
  rm -rf "$out"
  start=$(seconds)
  snakemake -s "$here/../workflow/Snakefile" --cores $((2 * j)) --quiet --directory "$dir" \
    --config moxil="$moxil" first="$first" second="$second" shards="$shards" print="$form" \
    outdir="$out" > "$dir/snakemake-$j.log" 2>&1
  end=$(seconds)
  cmp "$dir/single.out" "$out/merged.out"
  printf "%-28s %8.1f s   (identical to the single run)\n" "workflow, $j job(s), $shards shards" \
    "$(elapsed "$start" "$end")"
done
