#!/usr/bin/env bash
# The window as a screen reader reads it: the real program in Xvfb, with its
# own session bus and accessibility bus (at-spi2-core), read through pyatspi
# as Orca reads it. Names of the panes, the tabs and the logo, and the
# report's text, also after keys typed into the input; the reading of the
# number F8 walks to, as the input's description.
# usage: a11y_tests.sh KELVORO_EXECUTABLE KELVORO_REPORT_EXECUTABLE
set -u
exe=$1
report_tool=$2
for tool in Xvfb xdotool dbus-launch /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: install xvfb, xdotool, dbus-x11 and at-spi2-core"; exit 1; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "pyatspi is missing: install python3-pyatspi"; exit 1; }
work=$(mktemp -d)
# -noreset: the server must not reset when a short-lived client (xdotool,
# the probes) leaves, or the program could not connect in that moment.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")" XDG_RUNTIME_DIR="$work"
unset QT_QPA_PLATFORM
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
eval "$(dbus-launch --sh-syntax)"
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
bus=$!
trap 'kill $pid $bus $DBUS_SESSION_BUS_PID $xvfb 2>/dev/null; sleep 0.5; rm -rf "$work" 2>/dev/null' EXIT
cp "$exe" "$work/kelvoro"
printf '120 3\r\n10 20' > "$work/kelvoro.dat"
printf '[TMainForm]\r\nWalkReading=1\r\n' > "$work/kelvoro.ini"  # F8 walks the numbers to check
LANG=ja_JP.UTF-8 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$work/kelvoro" >"$work/stderr" 2>&1 &
pid=$!

read_tree() {  # prints what the bus shows, one "role<TAB>name<TAB>text" line per object
  /usr/bin/python3 - <<'PY'
import sys, pyatspi
def walk(o):
    try:
        text = ""
        try:
            t = o.queryText()
            text = t.getText(0, -1).replace("\n", "|")
        except NotImplementedError:
            pass
        print(f"{o.getRoleName()}\t{o.name}\t{text}")
        for c in o:
            if c is not None:
                walk(c)
    except Exception as e:
        print("error\t" + str(e))
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.name == "Kelvoro":
        walk(app)
PY
}
describe_input() {  # prints the input pane's description
  /usr/bin/python3 - <<'PY'
import pyatspi
def find(o):
    if o.getRoleName() == "text" and o.name == "入力":
        return o
    for c in o:
        found = find(c) if c is not None else None
        if found is not None:
            return found
    return None
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.name == "Kelvoro":
        found = find(app)
        if found is not None:
            print(found.description)
PY
}
tree=""
for _ in $(seq 50); do
  tree=$(read_tree 2>/dev/null)
  echo "$tree" | grep -q 'A\.' && break
  sleep 0.2
done

. "$(dirname "${BASH_SOURCE[0]}")/check.sh"
has() { echo "$tree" | grep -qP "$1"; }
check "the input pane is the text 入力" "$(has '^text\t入力\t'; echo $?)"
check "the report pane is the text 計算結果" "$(has '^text\t計算結果\t'; echo $?)"
check "the logo is named" "$(has '^(image|label)\tKelvoro のロゴ\t'; echo $?)"
check "the layout tabs are named" "$(has '^page tab\t結果を右に\t' && has '^page tab\t結果を下に\t'; echo $?)"
check "the report's text, total included" "$(has '^text\t計算結果\t.*\|A\. +153\|'; echo $?)"

# Keys typed into the input: the report's text on the bus follows.
window=$(xdotool search --onlyvisible --name '^Kelvoro$' | head -1)
xdotool windowactivate --sync "$window" 2>/dev/null
xdotool mousemove --window "$window" 60 200 click 1
xdotool key --window "$window" ctrl+End
xdotool type --window "$window" ' 5'
for _ in $(seq 50); do
  tree=$(read_tree 2>/dev/null)
  has '^text\t計算結果\t.*\|A\. +158\|' && break
  sleep 0.2
done
check "typed keys reach the report's text on the bus" "$(has '^text\t計算結果\t.*\|A\. +158\|'; echo $?)"
check "and the input's" "$(has '^text\t入力\t120 3\|10 20 5$'; echo $?)"
check "the status bar tells the meant total, the items and the report's total" \
  "$(has '^label\t金額の合計 158　｜　項目 5　計算の合計 158\t'; echo $?)"

# Edits at the start and in the middle, each told as the lines it changed:
# what the bus holds is still the whole report of what the input holds.
xdotool key --window "$window" ctrl+Home
xdotool type --window "$window" '7 8*2'
xdotool key --window "$window" Return
xdotool key --window "$window" Down End BackSpace BackSpace
xdotool type --window "$window" '(1+1)'
sleep 1
tree=$(read_tree 2>/dev/null)
input=$(echo "$tree" | awk -F'\t' '$1 == "text" && $2 == "入力" { print $3 }' | tr '|' '\n')
shown=$(echo "$tree" | awk -F'\t' '$1 == "text" && $2 == "計算結果" { print $3 }' | tr '|' '\n' | sed 1,3d)
expected=$(printf '%s' "$input" | "$report_tool" | sed 1,3d)
check "after edits at the start and the middle, the bus holds the input's whole report" \
  "$([ -n "$expected" ] && [ "$shown" = "$expected" ]; echo $?)"

# F8 walks to the number to check; its reading is the input's description.
xdotool key --window "$window" ctrl+a
xdotool type --window "$window" '850'
xdotool key --window "$window" Return
xdotool type --window "$window" '@100'
xdotool key --window "$window" ctrl+Home F8
described=""
for _ in $(seq 50); do
  described=$(describe_input 2>/dev/null)
  [ -n "$described" ] && break
  sleep 0.2
done
check "the number F8 selects and its reading are the input's description on the bus" \
  "$([ "$described" = "100: 単価なので金額に入れていません" ]; echo $?)"
xdotool key --window "$window" Right
sleep 0.5
check "and the description goes once the caret moves" "$([ -z "$(describe_input 2>/dev/null)" ]; echo $?)"

if [ "$failed" -ne 0 ]; then
  echo "the input's description: $described"
  echo "what the bus shows:"; echo "$tree" | head -40
  echo "the program's standard error:"; tail -20 "$work/stderr"
fi
checks_done
