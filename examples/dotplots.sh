#!/bin/sh
# Draws the dot plots shown in the README: four bundled comparisons, each run
# with --dotplot, checked with xmllint and rendered to PNG with rsvg-convert;
# the bacterial pair is also rendered in headless Chromium when installed.
#   examples/dotplots.sh [path/to/moxil] [output directory]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
moxil=${1:-$here/../build/moxil}
out=${2:-$here/dotplots}
data=${MOXIL_DATA:-$here/../../shared/data}
tests=$here/../tests/e2e/data
[ -x "$moxil" ] || { echo "no moxil binary at $moxil (run make build)" >&2; exit 1; }
for tool in xmllint rsvg-convert; do
  command -v $tool >/dev/null || { echo "$tool is needed (libxml2-utils, librsvg2-bin)" >&2; exit 1; }
done
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
gzip -dc "$data/ecoli536.fa.gz" > "$tmp/ecoli536.fa"
gzip -dc "$data/kpneumoniae1084.fa.gz" > "$tmp/kpneumoniae1084.fa"

plot() {  # name, then the files compared
  name=$1
  shift
  "$moxil" -d 3 --dotplot "$tmp/$name.svg" "$@" > "$tmp/$name.txt" 2> "$tmp/$name.err"
  xmllint --noout "$tmp/$name.svg"
  rsvg-convert -o "$out/$name.png" "$tmp/$name.svg"
  echo "$name: $(($(grep -c . "$tmp/$name.txt") - 1)) alignments," \
    "$(grep -c '<line x1=' "$tmp/$name.svg") segments drawn," \
    "svg $(wc -c < "$tmp/$name.svg") bytes, png $(wc -c < "$out/$name.png") bytes"
}

plot dwv-vdv1 "$here/dwv.fa" "$here/vdv1.fa"
plot lambda-self "$tests/lambda.fa"
plot pseudopig-pseudocat "$tests/pseudopig.fa" "$tests/pseudocat.fa"
plot ecoli-kpneumoniae "$tmp/ecoli536.fa" "$tmp/kpneumoniae1084.fa"

browser=$(command -v chromium || command -v chromium-browser || true)
if [ -n "$browser" ]; then
  sandbox=""
  [ "$(id -u)" = 0 ] && sandbox="--no-sandbox"
  size=$(sed -n 's/.*<svg [^>]*width="\([0-9]*\)" height="\([0-9]*\)".*/\1,\2/p' \
    "$tmp/ecoli-kpneumoniae.svg")
  $browser --headless --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$tmp/profile" $sandbox \
    --window-size="$size" --screenshot="$out/ecoli-kpneumoniae.chromium.png" \
    "file://$tmp/ecoli-kpneumoniae.svg" > /dev/null 2>&1
  echo "chromium: $out/ecoli-kpneumoniae.chromium.png" \
    "($(wc -c < "$out/ecoli-kpneumoniae.chromium.png") bytes)"
else
  echo "chromium not installed: the Chromium rendering was skipped"
fi
