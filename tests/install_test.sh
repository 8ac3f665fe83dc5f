#!/bin/sh
# Installs into a temporary staging root (make install PREFIX=... DESTDIR=...),
# then runs the installed program once and renders the installed man page.
#   tests/install_test.sh [make command]
set -eu
make_command=${1:-make}
here=$(cd "$(dirname "$0")/.." && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
prefix=/opt/moxil-test
$make_command --no-print-directory -C "$here" install PREFIX="$prefix" DESTDIR="$stage" > "$stage/install.log"
binary=$stage$prefix/bin/moxil
page=$stage$prefix/share/man/man1/moxil.1
[ -x "$binary" ] || { echo "test-install: no program at $binary" >&2; exit 1; }
[ -f "$page" ] || { echo "test-install: no man page at $page" >&2; exit 1; }
"$binary" -d 3 "$here/examples/dwv.fa" "$here/examples/vdv1.fa" > "$stage/installed.out" 2> /dev/null
"$here/build/moxil" -d 3 "$here/examples/dwv.fa" "$here/examples/vdv1.fa" > "$stage/built.out" 2> /dev/null
cmp "$stage/installed.out" "$stage/built.out"
[ -s "$stage/installed.out" ] || { echo "test-install: the installed program printed nothing" >&2; exit 1; }
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 > "$stage/page.txt") || true
grep -q "OUTPUT FORMS" "$stage/page.txt" || { echo "test-install: man -l did not render the page" >&2; exit 1; }
[ -z "$warnings" ] || { echo "test-install: man -l warns: $warnings" >&2; exit 1; }
echo "test-install: $prefix/bin/moxil ran and its man page renders cleanly"
