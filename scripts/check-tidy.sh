#!/usr/bin/env bash
# Fails, naming the places, when clang-tidy finds anything that .clang-tidy's
# checks look for in the program's sources (src/, their headers included).
# Reads the compile commands of a configured build tree, build/release unless
# another is given.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
run-clang-tidy -quiet -p "$build" -j "$(nproc 2>/dev/null || echo 2)" "$PWD/src/" >"$log" 2>&1
status=$?
# Only the findings: not the commands run nor the counts of warnings left out.
grep -v -e '^clang-tidy-[0-9]* ' -e ' warnings\? generated\.$' -e '^Suppressed [0-9]* warnings' \
  -e '^Use -header-filter' -e '^$' "$log"
exit "$status"
