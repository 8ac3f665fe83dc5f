#!/usr/bin/env bash
# Fails (and prints them) when the directory holds any sanitizer report.
# Usage: tests/no_sanitizer_reports.sh DIRECTORY
shopt -s nullglob
reports=("$1"/*)
if [ ${#reports[@]} -eq 0 ]; then
  echo "no sanitizer report"
  exit 0
fi
for report in "${reports[@]}"; do
  echo "==== $report"
  head -n 80 "$report"
done
echo "${#reports[@]} sanitizer report(s)"
exit 1
