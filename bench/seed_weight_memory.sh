#!/bin/sh
# Peak memory of dwv.fa against vdv1.fa under seeds of very low and very high
# weight, where the key tables have the most and the fewest entries per letter.
#   bench/seed_weight_memory.sh [path/to/moxil]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
moxil=${1:-$here/../build/moxil}
data=${MOXIL_DATA:-$here/../../shared/data}
[ -x "$moxil" ] || { echo "no moxil binary at $moxil (run make build)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '%-18s %-12s %-10s %s\n' pattern "peak MiB" seconds status
for p in "##############" "###############" "#" "@"; do
  status=0
  /usr/bin/time -f '%M %e' -o "$tmp/time" "$moxil" -d 0 -p "$p" "$data/dwv.fa" "$data/vdv1.fa" \
    > "$tmp/out" 2> "$tmp/err" || status=$?
  read -r rss secs < "$tmp/time"
  printf '%-18s %-12s %-10s %s\n' "$p" "$((rss / 1024))" "$secs" "$status"
done
