#!/usr/bin/env bash
# Builds the fuzz targets and runs each for SECONDS (default 30), starting from
# the seed corpus in fuzz/corpus/<target>. Findings are written to
# build/fuzz/findings/; each one belongs in a regression test.
#   fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(expression normalize report line_report ini savedinput amounts)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" >/dev/null
mkdir -p build/fuzz/findings
status=0 clean=0 found=0
for t in "${targets[@]}"; do
  work=$(mktemp -d)
  cp -r "fuzz/corpus/$t/." "$work/" 2>/dev/null || true
  log=build/fuzz/$t.log
  if build/fuzz/fuzz/fuzz_$t "$work" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
       -artifact_prefix=build/fuzz/findings/"$t"- -print_final_stats=1 >"$log" 2>&1; then
    runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
    echo "fuzz_$t: ${runs:-?} executions in ${seconds}s, no findings"
    clean=$((clean + 1))
  else
    echo "fuzz_$t: FINDING (see $log and build/fuzz/findings/)"
    tail -20 "$log"
    status=1
    found=$((found + 1))
  fi
  rm -rf "$work"
done
echo "fuzz: $clean passed, $found failed"
exit $status
