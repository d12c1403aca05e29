#!/usr/bin/env bash
# The real program in a real X server (Xvfb), where its error boxes can be
# seen and answered with xdotool:
#   - a read-only saved input at exit: the message box, a normal end, the old file whole;
#   - files named on the command line that cannot be used (a FIFO, /dev/zero,
#     a folder, a binary file, a path of 300 bytes): the message where one is
#     due, no hang, and the window keeps working;
#   - as an ordinary user: a file without read permission on the command line,
#     an unreadable saved input at start (kept at exit), corrections without
#     read permission (said at start, moved aside), a folder made read-only
#     before the save at exit;
#   - a 100 MB text file on the command line: loaded, computed, still typing;
#   - files dragged from a second program and dropped on the window;
#   - Ctrl+C after selecting report text with the mouse; the About box's title.
# usage: gui_fault_tests.sh KELVORO_EXECUTABLE DRAG_SOURCE_EXECUTABLE
set -u
exe=$1
drag_source=$2
for tool in Xvfb xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: install xvfb, xdotool and xclip"; exit 1; }
done
work=$(mktemp -d)
# Xvfb picks a free display itself and tells which.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -1 "$work/display")"
# Only what this script started is ended, by its process id.
trap 'kill -KILL $(jobs -p) 2>/dev/null; kill $xvfb 2>/dev/null; chmod -R u+w "$work"; rm -rf "$work"' EXIT
export DISPLAY=$display XDG_RUNTIME_DIR="$work"
unset QT_QPA_PLATFORM
# No session bus: these tests need none, and one started for the display
# (dbus-x11's autolaunch) outlives the test.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
cp "$exe" "$work/kelvoro"
# Each start's standard error goes to a file of its own, all shown when a check fails.
starts=0
# Starts a copy in the background, its pid in $pid. The server resets when
# its last client leaves, and a copy that comes in that moment cannot connect
# (Qt aborts with "could not connect to display"): such a start is tried again.
launch() {  # launch COMMAND...
  local log
  for _ in 1 2 3 4 5; do
    starts=$((starts + 1)); log="$work/stderr.$starts"
    "$@" >/dev/null 2>"$log" &
    pid=$!
    for _ in $(seq 10); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && return
    grep -q 'could not connect to display' "$log" || return
    wait "$pid" 2>/dev/null; sleep 0.5
  done
}
. "$(dirname "${BASH_SOURCE[0]}")/check.sh"
# The program's visible windows titled "Kelvoro": the main window has the
# width of its design, its error box any other.
design=$(dirname "$0")/../src/ui/Design.h
main_width=$(sed -n 's/.*kMainBounds([0-9]*, [0-9]*, \([0-9]*\), [0-9]*).*/\1/p' "$design")
[ -n "$main_width" ] || { echo "cannot read the main window's width from $design"; exit 1; }
kelvoro_window() {  # kelvoro_window main|box: waits up to 5 s
  for _ in $(seq 50); do
    for w in $(xdotool search --onlyvisible --name '^Kelvoro$' 2>/dev/null); do
      width=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | sed -n 's/^WIDTH=//p')
      if { [ "$1" = main ] && [ "$width" = "$main_width" ]; } || { [ "$1" = box ] && [ -n "$width" ] && [ "$width" != "$main_width" ]; }; then
        echo "$w"
        return
      fi
    done
    sleep 0.1
  done
}
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }
wait_idle() {  # wait_idle PID: until it has used no processor time for a second, at most 2 minutes
  local before after
  for _ in $(seq 120); do
    before=$(cpu_ticks "$1"); sleep 1; after=$(cpu_ticks "$1")
    [ "$before" = "$after" ] && return
  done
}
# When a copy ends, the server may be left without clients, and then it
# resets; a copy started in that moment cannot connect (Qt aborts with "could
# not connect to display"). The pause after an end lets the reset finish.
ends_within() {  # ends_within PID TENTHS: its status, or 1 when it runs on
  local status
  for _ in $(seq "$2"); do
    kill -0 "$1" 2>/dev/null || { wait "$1"; status=$?; sleep 0.5; return $status; }
    sleep 0.1
  done
  return 1
}
ends_with_zero() { ends_within "$1" 100; }
# A log-out's signal must not wait on a modal window: status 0 within 3 s
# (a second, with room for a loaded machine).
ends_soon() { ends_within "$1" 30; }

# Opens the header's menu (the window at its design place, 236,194) and,
# with "about", its first item, the About box.
open_header_menu() {  # open_header_menu [about]
  local windows
  windows=$(xdotool search --onlyvisible --classname kelvoro 2>/dev/null | wc -l)
  xdotool mousemove 300 210 click 3
  for _ in $(seq 30); do
    [ "$(xdotool search --onlyvisible --classname kelvoro 2>/dev/null | wc -l)" -gt "$windows" ] && break; sleep 0.1
  done
  sleep 0.2
  [ "${1:-}" = about ] && xdotool mousemove 360 221 click 1
}

# The cannot-open message for the running copy ($pid), answered, and its
# main window still there afterwards.
message_then_window() {  # message_then_window NAME
  local box
  box=$(kelvoro_window box)
  check "$1: the cannot-open message" "$([ -n "$box" ]; echo $?)"
  [ -n "$box" ] && xdotool key --window "$box" Return 2>/dev/null
  sleep 0.3
  check "$1: the window keeps working" "$(kill -0 "$pid" 2>/dev/null && [ -n "$(kelvoro_window main)" ]; echo $?)"
}

# Ends the running copy ($pid) when its input cannot be saved: the
# cannot-create message, answered, a normal end, and FILE still "old input".
cannot_save_at_exit() {  # cannot_save_at_exit NAME FILE
  kill -TERM "$pid"
  local box
  box=$(kelvoro_window box)
  check "$1: the cannot-create message" "$([ -n "$box" ]; echo $?)"
  [ -n "$box" ] && xdotool key --window "$box" Return 2>/dev/null
  ends_with_zero "$pid"; check "$1: ends normally" $?
  check "$1: the old saved input stays whole" "$([ "$(cat "$2")" = 'old input' ]; echo $?)"
}

# A read-only saved input at exit.
printf 'old input' > "$work/kelvoro.dat"
chmod 0444 "$work/kelvoro.dat"
printf 'new input 1 2 3' > "$work/new.txt"
launch "$work/kelvoro" "$work/new.txt"
check "main window shows" "$([ -n "$(kelvoro_window main)" ]; echo $?)"
cannot_save_at_exit "read-only saved input" "$work/kelvoro.dat"
chmod 0644 "$work/kelvoro.dat"; rm -f "$work/kelvoro.dat"

# Files that cannot be used, named on the command line: a message for each
# (a binary file's text ends at its first zero byte, which is said), but a folder.
mkfifo "$work/fifo"
mkdir "$work/folder"
head -c 65536 /dev/urandom > "$work/binary"
long="$work/$(printf 'x%.0s' $(seq 300))"
for arg in "$work/fifo" /dev/zero "$work/folder" "$work/binary" "$long"; do
  name=${arg##*/}; name=${name:0:20}
  launch "$work/kelvoro" "$arg"
  box=$(kelvoro_window box)
  case $arg in
    "$work/folder") check "$name: no message" "$([ -z "$box" ]; echo $?)" ;;
    *) check "$name: the message" "$([ -n "$box" ]; echo $?)" ;;
  esac
  [ -n "$box" ] && xdotool key --window "$box" Return 2>/dev/null
  sleep 0.3
  check "$name: the window keeps working" "$(kill -0 "$pid" 2>/dev/null && [ -n "$(kelvoro_window main)" ]; echo $?)"
  kill -TERM "$pid"
  ends_with_zero "$pid"; check "$name: ends normally" $?
done

# As an ordinary user: root reads and writes whatever the mode bits say.
user=$(id -un)
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  user=nobody
  as_user=(setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups --)
fi
home="$work/home"
mkdir -p "$home" "$work/run"
cp "$exe" "$home/kelvoro"
chmod 0755 "$work"
chown -R "$user" "$home" "$work/run"
chmod 0700 "$work/run"
run_as_user() {  # run_as_user ARG...: starts the user's copy in the background
  launch env HOME="$home" XDG_RUNTIME_DIR="$work/run" "${as_user[@]}" "$home/kelvoro" "$@"
}
answer_boxes() {  # answers every message box until the program ends
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || return
    for w in $(xdotool search --onlyvisible --name '^Kelvoro$' 2>/dev/null); do
      width=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | sed -n 's/^WIDTH=//p')
      [ -n "$width" ] && [ "$width" != "$main_width" ] && xdotool key --window "$w" Return 2>/dev/null
    done
    sleep 0.1
  done
}

printf '1 2 3' > "$home/secret.txt"
chown "$user" "$home/secret.txt"
chmod 0000 "$home/secret.txt"
run_as_user "$home/secret.txt"
message_then_window "unreadable file"
kill -TERM "$pid"
ends_with_zero "$pid"; check "unreadable file: ends normally" $?
rm -f "$home/kelvoro.dat" "$home/kelvoro.ini"

# Written but not read by its owner: the message at start, and the text is
# not replaced by the empty input at exit.
printf 'saved' > "$home/kelvoro.dat"
chown "$user" "$home/kelvoro.dat"
chmod 0200 "$home/kelvoro.dat"
run_as_user
box=$(kelvoro_window box)
check "unreadable saved input: the cannot-open message at start" "$([ -n "$box" ]; echo $?)"
[ -n "$box" ] && xdotool key --window "$box" Return 2>/dev/null
check "unreadable saved input: the window opens" "$([ -n "$(kelvoro_window main)" ]; echo $?)"
kill -TERM "$pid"
ends_with_zero "$pid"; check "unreadable saved input: ends normally, with no message" $?
chmod 0644 "$home/kelvoro.dat"
check "unreadable saved input: the file stays whole" "$([ "$(cat "$home/kelvoro.dat")" = saved ]; echo $?)"
# The same box still open when a signal comes: the program ends all the same.
chmod 0200 "$home/kelvoro.dat"
run_as_user
box=$(kelvoro_window box)
check "signal with the start-up message open: the message" "$([ -n "$box" ]; echo $?)"
kill -INT "$pid"
ends_soon "$pid"; check "signal with the start-up message open: ends at once with 0" $?
chmod 0644 "$home/kelvoro.dat"
check "signal with the start-up message open: the file stays whole" "$([ "$(cat "$home/kelvoro.dat")" = saved ]; echo $?)"
rm -f "$home/kelvoro.dat" "$home/kelvoro.ini"

# Corrections written but not read by their owner: the message at start, and
# the file moved aside, whole, where the exit does not replace it.
printf 'saved 1' > "$home/kelvoro.dat"
printf '{"corrections": []}' > "$home/kelvoro.fix"
chown "$user" "$home/kelvoro.dat" "$home/kelvoro.fix"
chmod 0200 "$home/kelvoro.fix"
run_as_user
box=$(kelvoro_window box)
check "unreadable corrections: the cannot-open message at start" "$([ -n "$box" ]; echo $?)"
[ -n "$box" ] && xdotool key --window "$box" Return 2>/dev/null
kill -TERM "$pid"
ends_with_zero "$pid"; check "unreadable corrections: ends normally" $?
chmod 0644 "$home/kelvoro.fix.unreadable" 2>/dev/null
check "unreadable corrections: moved aside whole, nothing in their place" \
  "$([ ! -e "$home/kelvoro.fix" ] && [ "$(cat "$home/kelvoro.fix.unreadable" 2>/dev/null)" = '{"corrections": []}' ]; echo $?)"
rm -f "$home/kelvoro.dat" "$home/kelvoro.ini" "$home/kelvoro.fix.unreadable"

printf 'old input' > "$home/kelvoro.dat"
printf 'new input 4 5' > "$home/new.txt"
chown "$user" "$home/kelvoro.dat" "$home/new.txt"
run_as_user "$home/new.txt"
check "read-only folder: the window opens" "$([ -n "$(kelvoro_window main)" ]; echo $?)"
chmod 0555 "$home"
cannot_save_at_exit "read-only folder" "$home/kelvoro.dat"
chmod 0755 "$home"

# Files dragged from another program (at 700,40, 120 px square) and dropped
# on the main window (at 236,194 by design).
drag_and_drop() {  # drag_and_drop PATH...
  "$drag_source" "$@" >/dev/null 2>&1 &
  local source=$!
  for _ in $(seq 50); do xdotool search --onlyvisible --name '^drag-source$' >/dev/null 2>&1 && break; sleep 0.1; done
  xdotool mousemove 760 100; sleep 0.2
  xdotool mousedown 1; sleep 0.3
  for point in "740 120" "600 200" "450 300" "380 380" "370 390"; do xdotool mousemove $point; sleep 0.15; done
  xdotool mouseup 1; sleep 0.5
  kill "$source" 2>/dev/null; wait "$source" 2>/dev/null
}
rm -f "$work/kelvoro.dat" "$work/kelvoro.ini"
printf '10 20 30' > "$work/dropped.txt"
launch "$work/kelvoro"
check "drag and drop: the window shows" "$([ -n "$(kelvoro_window main)" ]; echo $?)"
drag_and_drop "$work/folder" "$work/dropped.txt"
drag_and_drop "$work/fifo"
message_then_window "dropped FIFO"

# The report pane takes the keys pressed in it: text selected there with the
# mouse is what Ctrl+C copies, never the input's (selected beforehand).
# The first item line of the report lies at y = 341 by design.
xdotool mousemove 290 400 click 1; sleep 0.2
xdotool key ctrl+a; sleep 0.2
xdotool mousemove 358 341 mousedown 1; sleep 0.1
xdotool mousemove 430 341; sleep 0.1
xdotool mousemove 508 341 mouseup 1; sleep 0.2
xdotool key ctrl+c; sleep 0.3
check "Ctrl+C in the report copies the report's selection" \
  "$([ "$(xclip -o -selection clipboard 2>/dev/null)" = '           10.000000' ]; echo $?)"

# The About box's title is its own, with nothing appended.
# The header's menu opens where it is clicked, its first item "バージョン情報".
open_header_menu about
about=""
for _ in $(seq 30); do about=$(xdotool search --onlyvisible --name '^バージョン情報$' 2>/dev/null | head -1); [ -n "$about" ] && break; sleep 0.1; done
check "the About box is titled exactly バージョン情報" "$([ -n "$about" ]; echo $?)"
[ -n "$about" ] && xdotool key --window "$about" Escape 2>/dev/null
sleep 0.3
kill -TERM "$pid"
ends_with_zero "$pid"; check "drag and drop: ends normally" $?
check "dropped folder and file: the file's text is the input" \
  "$([ "$(tr -d '\r\n' < "$work/kelvoro.dat")" = '10 20 30' ]; echo $?)"

# A signal while the About box or a menu is open: the input saved, the end at once.
for sig in TERM HUP; do
  rm -f "$work/kelvoro.dat" "$work/kelvoro.ini"
  printf '1 2 %s' "$sig" > "$work/signal.txt"
  launch "$work/kelvoro" "$work/signal.txt"
  kelvoro_window main >/dev/null
  if [ "$sig" = TERM ]; then what="the About box"; open_header_menu about; else what="a menu"; open_header_menu; fi
  sleep 0.5
  kill -"$sig" "$pid"
  ends_soon "$pid"; check "SIG$sig with $what open: ends at once with 0" $?
  check "SIG$sig with $what open: the input is saved" "$([ "$(cat "$work/kelvoro.dat" 2>/dev/null)" = "1 2 $sig" ]; echo $?)"
done

# A 100 MB text file on the command line: shown, computed, and still typing.
rm -f "$work/kelvoro.dat" "$work/kelvoro.ini"
LC_ALL=C awk 'BEGIN { srand(7); for (n = 0; n < 2100000; n++)
  printf "item %d: %d.%02d yen x %d, total (%d+%d)*2\n", n, int(rand() * 100000), int(rand() * 100),
         int(rand() * 9) + 1, int(rand() * 1000), int(rand() * 1000) }' > "$work/big.txt"
launch "$work/kelvoro" "$work/big.txt"
started=$(date +%s)
main=""
for _ in $(seq 36); do main=$(kelvoro_window main); [ -n "$main" ] && break; done  # up to 3 minutes
echo "100 MB file ($(stat -c %s "$work/big.txt") bytes): window shown after $(( $(date +%s) - started )) s"
check "100 MB file: the window shows" "$([ -n "$main" ]; echo $?)"
if [ -n "$main" ]; then
  xdotool key --window "$main" ctrl+End 2>/dev/null
  xdotool type --window "$main" '+7' 2>/dev/null
  wait_idle "$pid"
fi
kill -TERM "$pid"
for _ in $(seq 60); do kill -0 "$pid" 2>/dev/null || break; sleep 1; done
ends_with_zero "$pid"; check "100 MB file: ends normally" $?
check "100 MB file: the typed keys are saved" "$([ "$(tail -c 4 "$work/kelvoro.dat" | tr -d '\r\n')" = '+7' ]; echo $?)"
rm -f "$work/big.txt" "$work/kelvoro.dat"

# Under a window manager (openbox), which frames the window: stored bounds
# that do not fit put the whole frame inside the screen, at any scale, and
# are not written back; a maximised close stores the frame's normal place.
if command -v openbox >/dev/null && command -v wmctrl >/dev/null; then
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
  frame_inside() {  # frame_inside WINDOW: the frame within 1024 x 768
    local x y w h ext l r t b
    eval "$(xwininfo -id "$1" | awk -F: '/Absolute upper-left X/ {print "x=" $2} /Absolute upper-left Y/ {print "y=" $2}
                                         /^  Width/ {print "w=" $2} /^  Height/ {print "h=" $2}' | tr -d ' ')"
    ext=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    read -r l r t b <<<"$ext"
    [ -n "$b" ] && [ $((x - l)) -ge 0 ] && [ $((y - t)) -ge 0 ] && [ $((x + w + r)) -le 1024 ] && [ $((y + h + b)) -le 768 ]
  }
  for scale in 1 1.5; do
    rm -f "$work/kelvoro.dat"
    printf '[TMainForm]\r\nLeft=2500\r\nTop=1500\r\nWidth=600\r\nHeight=500\r\n' > "$work/kelvoro.ini"
    launch env QT_SCALE_FACTOR=$scale "$work/kelvoro"
    w=""
    for _ in $(seq 50); do w=$(xdotool search --onlyvisible --name '^Kelvoro$' 2>/dev/null | head -1); [ -n "$w" ] && break; sleep 0.1; done
    sleep 1
    check "framed at scale $scale: the whole frame is on the screen" "$([ -n "$w" ] && frame_inside "$w"; echo $?)"
    kill -TERM "$pid"
    ends_with_zero "$pid"; check "framed at scale $scale: ends normally" $?
    check "framed at scale $scale: the stored bounds stay" \
      "$(grep -q '^Left=2500' "$work/kelvoro.ini" && grep -q '^Width=600' "$work/kelvoro.ini"; echo $?)"
  done
  printf '[TMainForm]\r\nLeft=50\r\nTop=50\r\nWidth=400\r\nHeight=420\r\n' > "$work/kelvoro.ini"
  launch "$work/kelvoro"
  w=""
  for _ in $(seq 50); do w=$(xdotool search --onlyvisible --name '^Kelvoro$' 2>/dev/null | head -1); [ -n "$w" ] && break; sleep 0.1; done
  sleep 1
  wmctrl -i -r "$w" -b add,maximized_vert,maximized_horz; sleep 1
  kill -TERM "$pid"
  ends_with_zero "$pid"; check "maximised close: ends normally" $?
  check "maximised close: the frame's normal place and size are stored" \
    "$(tr -d '\r' < "$work/kelvoro.ini" | grep -qx 'Left=50' && tr -d '\r' < "$work/kelvoro.ini" | grep -qx 'Top=50' &&
       tr -d '\r' < "$work/kelvoro.ini" | grep -qx 'Width=400'; echo $?)"
  kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null
else
  check "openbox and wmctrl are installed" 1
fi

if [ "$failed" -ne 0 ]; then
  echo "the program's standard error:"
  cat "$work"/stderr.* 2>/dev/null | grep -v '^QStandardPaths' | tail -30
fi
checks_done
