#!/usr/bin/env bash
# The real program in a real X server (Xvfb), where its error boxes can be
# seen and answered with xdotool:
#   - a read-only saved input at exit: the message box, a normal end, the old file whole;
#   - files named on the command line that cannot be used (a FIFO, /dev/zero,
#     a folder, a binary file, a path of 300 bytes): the message where one is
#     due, no hang, and the window keeps working.
# usage: gui_fault_tests.sh KELVORO_EXECUTABLE
set -u
exe=$1
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: install xvfb and xdotool"; exit 1; }
done
work=$(mktemp -d)
# Xvfb picks a free display itself and tells which.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -1 "$work/display")"
trap 'pkill -KILL -f "$work/kelvoro" 2>/dev/null; kill $xvfb 2>/dev/null; chmod -R u+w "$work"; rm -rf "$work"' EXIT
export DISPLAY=$display XDG_RUNTIME_DIR="$work"
unset QT_QPA_PLATFORM
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
cp "$exe" "$work/kelvoro"
passed=0 failed=0
check() {  # check NAME STATUS
  if [ "$2" -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $1"; fi
}
# The program's visible windows titled "Kelvoro": the main window has the
# width of its design (292), its error box any other.
kelvoro_window() {  # kelvoro_window main|box: waits up to 5 s
  for _ in $(seq 50); do
    for w in $(xdotool search --onlyvisible --name '^Kelvoro$' 2>/dev/null); do
      width=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | sed -n 's/^WIDTH=//p')
      if { [ "$1" = main ] && [ "$width" = 292 ]; } || { [ "$1" = box ] && [ -n "$width" ] && [ "$width" != 292 ]; }; then
        echo "$w"
        return
      fi
    done
    sleep 0.1
  done
}
ends_with_zero() {  # ends_with_zero PID: waits up to 10 s
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || { wait "$1"; return $?; }; sleep 0.1; done
  return 1
}

# A read-only saved input at exit.
printf 'old input' > "$work/kelvoro.dat"
chmod 0444 "$work/kelvoro.dat"
printf 'new input 1 2 3' > "$work/new.txt"
"$work/kelvoro" "$work/new.txt" >/dev/null 2>&1 &
pid=$!
main=$(kelvoro_window main)
check "main window shows" "$([ -n "$main" ]; echo $?)"
kill -TERM "$pid"
box=$(kelvoro_window box)
check "read-only saved input: the message box appears" "$([ -n "$box" ]; echo $?)"
[ -n "$box" ] && xdotool key --window "$box" Return 2>/dev/null
ends_with_zero "$pid"; check "read-only saved input: the program ends with 0" $?
check "read-only saved input: the old file stays whole" "$([ "$(cat "$work/kelvoro.dat")" = 'old input' ]; echo $?)"
chmod 0644 "$work/kelvoro.dat"; rm -f "$work/kelvoro.dat"

# Files that cannot be used, named on the command line.
mkfifo "$work/fifo"
mkdir "$work/folder"
head -c 65536 /dev/urandom > "$work/binary"
long="$work/$(printf 'x%.0s' $(seq 300))"
for arg in "$work/fifo" /dev/zero "$work/folder" "$work/binary" "$long"; do
  name=${arg##*/}; name=${name:0:20}
  "$work/kelvoro" "$arg" >/dev/null 2>&1 &
  pid=$!
  box=$(kelvoro_window box)
  case $arg in
    "$work/fifo"|/dev/zero) check "$name: the cannot-open message" "$([ -n "$box" ]; echo $?)" ;;
    *) check "$name: no message" "$([ -z "$box" ]; echo $?)" ;;
  esac
  [ -n "$box" ] && xdotool key --window "$box" Return 2>/dev/null
  sleep 0.3
  check "$name: the window keeps working" "$(kill -0 "$pid" 2>/dev/null && [ -n "$(kelvoro_window main)" ]; echo $?)"
  kill -TERM "$pid"
  ends_with_zero "$pid"; check "$name: ends normally" $?
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
