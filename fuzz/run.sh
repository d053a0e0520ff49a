#!/usr/bin/env bash
# Runs every fuzz target built in BUILD for SECONDS each, JOBS of them at a time (`make fuzz`).
# Each starts from a scratch copy of its seed corpus, fuzz/corpus/<target>, so that the runs never
# grow the committed one, and uses fuzz/<target>.dict where there is one. Fails when any target
# finds a crash, a broken promise, a leak, a hang or runs out of memory; what it found stays in
# BUILD/fuzz-runs/<target>/ (the input as crash-*, timeout-* or oom-*, and the log).
#   fuzz/run.sh [BUILD [SECONDS [JOBS]]]
set -euo pipefail

build=${1:-build-fuzz}
seconds=${2:-30}
jobs=${3:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
runs="$build/fuzz-runs"

targets=()
for source in "$here"/*_fuzz.cc; do targets+=("$(basename "$source" .cc)"); done

# The figures of libFuzzer's last status line: runs, coverage, features, corpus and speed.
summary() {
  grep -E '^#[0-9]+[[:space:]]+DONE' "$1" | tail -n 1 |
    sed -E 's/^#([0-9]+)[[:space:]]+DONE[[:space:]]+cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+)\/[^ ]+.*exec\/s: ([0-9]+).*/\1 runs, \5 exec\/s, cov \2, ft \3, corpus \4/'
}

run_one() {
  local target=$1
  local dir="$runs/$target"
  mkdir -p "$dir/corpus"
  if [ -d "$here/corpus/$target" ]; then cp "$here/corpus/$target"/* "$dir/corpus/"; fi
  local dict=()
  [ -f "$here/$target.dict" ] && dict=("-dict=$here/$target.dict")
  if "$build/fuzz/$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 -print_final_stats=1 \
      -artifact_prefix="$dir/" "${dict[@]}" "$dir/corpus" >"$dir/log" 2>&1; then
    echo "fuzz: $target clean after ${seconds} s: $(summary "$dir/log")"
  else
    echo "fuzz: $target FAILED; the input and the log are in $dir/"
    grep -E 'broken promise|ERROR|SUMMARY|shows another|Test unit written' "$dir/log" | head -n 12
    return 1
  fi
}

rm -rf "$runs"
mkdir -p "$runs"
status=0
running=0
for target in "${targets[@]}"; do
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit "$status"
