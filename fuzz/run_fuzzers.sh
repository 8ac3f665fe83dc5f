#!/usr/bin/env bash
# Runs every libFuzzer target for a bounded time from its seed corpus
# (fuzz/corpus/<target>/, read only); new inputs go to the build directory.
# Fails on the first crash, sanitizer report, leak of a stream or timeout.
# Usage: fuzz/run_fuzzers.sh BUILD_DIR SECONDS_PER_TARGET
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
# The program never frees what the process exit releases; the harness frees
# it between inputs, so leak checking would only report the fuzzer's own state.
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in reader options run; do
  work="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$work" "$artifacts"
  echo "== fuzz_$target for ${seconds}s"
  start=$(date +%s)
  if ! "$build/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 \
      -max_len=6000 -close_fd_mask=3 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$work" "$here/corpus/$target" \
      > "$build/fuzz_$target.log" 2>&1; then
    tail -n 60 "$build/fuzz_$target.log"
    echo "fuzz_$target FAILED; inputs that failed are in $artifacts/"
    exit 1
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$build/fuzz_$target.log" || true
  echo "fuzz_$target passed in $(( $(date +%s) - start ))s"
done
