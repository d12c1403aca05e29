#!/usr/bin/env bash
# Every benchmark, each beside its floor: CalcSheet throughput, a keystroke in
# the window (offscreen, in an X server, with a screen reader's bus), start-up
# and a large file, then the report tool beside a mawk one-liner that only
# converts and adds plain numbers, on the same 10 MB text, and its amount
# reading beside its plain total.
# The output also goes to bench/figures.txt, headed by the date and the
# machine: the one place the figures in HACKING.md come from.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/release
exec > >(tee bench/figures.txt) 2>&1
echo "$(date -u +%Y-%m-%d) on $(nproc) cores of $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)," \
  "$(. /etc/os-release && echo "$PRETTY_NAME"), $(g++ -dumpfullversion 2>/dev/null | sed 's/^/g++ /'), Qt $(qtpaths6 --qt-version 2>/dev/null || echo '?')"
echo
"$out/bench/bench_calc" --benchmark_filter='BM_CalcSheet|BM_LineReportLoad|BM_ItemsLongLine|BM_ReadAmounts'
echo
"$out/bench/bench_typing" 2>/dev/null
echo
# Through an X server, without and with a screen reader's bus listening.
bench/in-x-server.sh "$out/bench/bench_typing" 2>/dev/null
bench/in-x-server.sh --a11y "$out/bench/bench_typing" 2>/dev/null
echo
"$out/bench/bench_startup" 2>/dev/null

text=$(mktemp --suffix=.txt)
trap 'rm -f "$text"' EXIT
"$out/bench/kelvoro-gentext" --bytes 10485760 > "$text"
items=$(( $("$out/kelvoro-report" "$text" | wc -l) - 6 ))
echo
echo "10 MB generated text: $(stat -c %s "$text") bytes, $items items"
hyperfine -N -w 3 -r 20 \
  "$out/kelvoro-report $text" \
  "mawk 'BEGIN{RS=\"[^0-9.+*/()-]+\"} NF{s+=\$0} END{printf \"%.15g\\n\", s}' $text" |
  sed "s|$text|the-10MB-text.txt|g"  # the temporary file's name says nothing
echo
/usr/bin/time -f "kelvoro-report peak memory: %M KB for a $(( $(stat -c %s "$text") / 1024 )) KB input" \
  "$out/kelvoro-report" "$text" > /dev/null
# The amount reading beside the plain total of the same text.
echo
hyperfine -N -w 2 -r 10 \
  "$out/kelvoro-report --total $text" \
  "$out/kelvoro-report --meant $text" |
  sed "s|$text|the-10MB-text.txt|g"
/usr/bin/time -f "kelvoro-report --meant peak memory: %M KB for a $(( $(stat -c %s "$text") / 1024 )) KB input" \
  "$out/kelvoro-report" --meant "$text" > /dev/null
