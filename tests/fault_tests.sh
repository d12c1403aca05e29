#!/usr/bin/env bash
# The real executable under faults, in a folder of its own:
#   - 20 copies started at once: one keeps running, the others end with 0 at once;
#   - a second start with a file: the running copy loads it, also after a
#     killed copy left its socket behind, and in a runtime folder too long for
#     a socket's address; a copy that cannot be reached is said to be so
#     within 2 s and waited for without spinning;
#   - killed at random moments while it saves at exit, 200 times: the saved
#     input and the settings file are always the old or the new version, whole,
#     every earlier input kept as a version is whole, and the next start
#     removes the temporary files the kills left; a history folder that cannot
#     be made, or a full disk, costs neither the save nor time, and on a
#     nearly full one the input and its corrections are saved before the copy
#     of the input before them;
#   - bad settings files: it starts and keeps working.
# usage: fault_tests.sh KELVORO_EXECUTABLE
set -u
exe=$1
work=$(mktemp -d)
# Only what this script started is ended, by its process id.
trap 'kill -KILL $(jobs -p) 2>/dev/null; umount "$work/full" 2>/dev/null; rm -rf "$work"' EXIT
cp "$exe" "$work/kelvoro"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work"
. "$(dirname "${BASH_SOURCE[0]}")/check.sh"
running() { pgrep -f -x "$work/kelvoro.*" | wc -l; }

# 20 copies at once.
pids=()
for i in $(seq 20); do "$work/kelvoro" >/dev/null 2>&1 & pids+=($!); done
# The others end at once; on a loaded machine "at once" may take a moment.
for _ in $(seq 100); do [ "$(running)" -le 1 ] && break; sleep 0.1; done
sleep 0.5
check "exactly one copy keeps running" "$([ "$(running)" -eq 1 ]; echo $?)"
ended0=0
for p in "${pids[@]}"; do
  if ! kill -0 "$p" 2>/dev/null; then wait "$p"; [ $? -eq 0 ] && ended0=$((ended0 + 1)); fi
done
check "19 copies ended with status 0" "$([ "$ended0" -eq 19 ]; echo $?)"
kill -TERM "${pids[@]}" 2>/dev/null; sleep 1
check "the running copy ends on SIGTERM" "$([ "$(running)" -eq 0 ]; echo $?)"

# A second start hands its file to the running copy, which loads it, and ends
# with 0 within a second; a socket left by a killed copy stops nothing.
handed_over() {  # handed_over NAME TEXT: hands a file over to the running copy ($pid)
  printf '%s' "$2" > "$work/handed.txt"
  local start end status
  start=$(date +%s%N)
  (cd "$work" && ./kelvoro handed.txt >/dev/null 2>&1); status=$?  # a relative path
  end=$(date +%s%N)
  echo "$1: the second copy ended after $(( (end - start) / 1000000 )) ms"
  check "$1: the second copy ends with 0 within 1 s" \
    "$([ "$status" -eq 0 ] && [ $(( (end - start) / 1000000 )) -le 1000 ]; echo $?)"
  sleep 0.5
  check "$1: one copy runs" "$([ "$(running)" -eq 1 ]; echo $?)"
  kill -TERM "$pid"; wait "$pid"
  check "$1: the running copy took the file" "$([ "$(cat "$work/kelvoro.dat")" = "$2" ]; echo $?)"
}
rm -f "$work/kelvoro.dat"
"$work/kelvoro" >/dev/null 2>&1 &
pid=$!
sleep 1
handed_over "handing over" "4 5 6"
"$work/kelvoro" >/dev/null 2>&1 &
pid=$!
sleep 1
kill -KILL "$pid"; wait "$pid" 2>/dev/null
check "a killed copy leaves its socket" "$(ls "$work" | grep -q '\.socket$'; echo $?)"
"$work/kelvoro" >/dev/null 2>&1 &
pid=$!
sleep 1
handed_over "after a killed copy" "7 8"

# A runtime folder too long for a socket's address (about 100 bytes) hands
# over all the same; a running copy that cannot be reached is said to be so
# within 2 s, waited for without spinning, and taken over when it ends.
long="$work/$(printf 'r%.0s' $(seq 60))/$(printf 's%.0s' $(seq 60))"
mkdir -p "$long"; chmod 700 "$long"
export XDG_RUNTIME_DIR="$long"
"$work/kelvoro" >/dev/null 2>&1 &
pid=$!
sleep 1
handed_over "a ${#long}-byte runtime folder" "9 10"
# The guard held by this shell (fd 9, closed for the program): a copy that never listens.
exec 9>"$long/{6B1D9E42-3C7A-4F58-9E21-7D0C4A5B8E13}.lock"
flock -n 9
printf '11 12' > "$work/waited.txt"
"$work/kelvoro" "$work/waited.txt" >/dev/null 2>"$work/unreached.err" 9>&- &
pid=$!
sleep 2
ticks=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo gone)
echo "an unreachable copy: the second start used $ticks ticks of processor in 2 s"
check "an unreachable copy: said on standard error within 2 s" "$(grep -q 'does not answer' "$work/unreached.err"; echo $?)"
check "an unreachable copy: waited for without spinning" "$([ "$ticks" != gone ] && [ "$ticks" -lt 30 ]; echo $?)"
exec 9>&-  # that copy ends: the waiting one takes over and loads its file
sleep 1.5
check "an unreachable copy: the waiting start took over" "$([ "$(running)" -eq 1 ]; echo $?)"
kill -TERM "$pid"; wait "$pid"
check "an unreachable copy: the waiting start loaded its file" "$([ "$(cat "$work/kelvoro.dat")" = "11 12" ]; echo $?)"
export XDG_RUNTIME_DIR="$work"

# Killed while saving: old or new, never cut.
old_dat="old text 1 2 3"
new_file="$work/new.txt"; printf 'new text %s\r\n' $(seq 20000) > "$new_file"
new_dat=$(cat "$new_file"); new_dat=${new_dat%$'\r'}  # the memo keeps no break after the last line
lost=0 olds=0 news=0 leftovers=0
# The versions the hand-overs above kept are not the kills' to judge (the same
# input is kept only once, so the kills no longer push them out).
rm -rf "$work/kelvoro.history"
for i in $(seq 200); do
  printf '%s' "$old_dat" > "$work/kelvoro.dat"
  printf '[TMainForm]\r\nTabIndex=0\r\nTop=10\r\nLeft=10\r\nWidth=300\r\nHeight=300\r\n' > "$work/kelvoro.ini"
  "$work/kelvoro" "$new_file" >/dev/null 2>&1 &
  pid=$!
  sleep 0.5
  kill -TERM "$pid" 2>/dev/null
  sleep "0.0$((RANDOM % 2))$((RANDOM % 10))"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  dat=$(cat "$work/kelvoro.dat" 2>/dev/null || echo MISSING)
  if [ "$dat" = "$old_dat" ]; then
    olds=$((olds + 1))
  elif [ "$(printf '%s' "$dat" | tr -d '\r')" = "$(printf '%s' "$new_dat" | tr -d '\r')" ]; then
    news=$((news + 1))
  else
    lost=$((lost + 1)); echo "run $i: saved input neither old nor new (${#dat} bytes)"
  fi
  if ! grep -q '^Height=' "$work/kelvoro.ini" || ! grep -q '^\[TMainForm\]' "$work/kelvoro.ini"; then
    lost=$((lost + 1)); echo "run $i: settings file cut"
  fi
  ls "$work" | grep -q '\.kelvoro-save\.' && leftovers=$((leftovers + 1))
done
echo "kill test: 200 runs, saved input old $olds times, new $news times, $lost files lost or cut," \
     "a save's temporary file left $leftovers times"
check "no file lost or cut in 200 kills" "$lost"
# Each exit first kept the old saved input as a version, whole or not at all.
cut_versions=0
for v in "$work"/kelvoro.history/*.dat; do
  [ -e "$v" ] && [ "$(cat "$v")" != "$old_dat" ] && cut_versions=$((cut_versions + 1))
done
check "versions were kept during the kills" "$(ls "$work/kelvoro.history" | grep -q '\.dat$'; echo $?)"
check "no version cut by a kill" "$cut_versions"

# A history folder that cannot be made costs neither the save nor time.
rm -rf "$work/kelvoro.history"; printf 'not a folder' > "$work/kelvoro.history"
printf '%s' "$old_dat" > "$work/kelvoro.dat"
"$work/kelvoro" "$new_file" >/dev/null 2>"$work/history.err" &
pid=$!
sleep 1
start=$(date +%s%N); kill -TERM "$pid"; wait "$pid"; status=$?; ms=$((($(date +%s%N) - start) / 1000000))
check "an unusable history folder: the input saved, status 0, within a second ($ms ms)" \
  "$([ "$status" -eq 0 ] && [ "$ms" -lt 1000 ] &&
     [ "$(tr -d '\r' < "$work/kelvoro.dat")" = "$(printf '%s' "$new_dat" | tr -d '\r')" ]; echo $?)"
check "and standard error says the version was not kept" "$(grep -q 'could not be kept' "$work/history.err"; echo $?)"
rm -f "$work/kelvoro.history"

# A full disk: the input is still saved (it is smaller than the one it
# replaces), the exit is prompt, and the earlier input, kept after the save in
# whatever room is left, is whole if kept at all. Needs a small file system of its own
# (a tmpfs, which root may mount); without one this part is left out, and says so.
full="$work/full"
mkdir -p "$full"
if mount -t tmpfs -o size=32m tmpfs "$full" 2>/dev/null && mountpoint -q "$full"; then
  cp "$work/kelvoro" "$full/kelvoro"
  # How many versions kept are not, whole, the file $1.
  cut_versions() {
    local v n=0
    for v in "$full"/kelvoro.history/*.dat; do [ -e "$v" ] && ! cmp -s "$v" "$1" && n=$((n + 1)); done
    echo "$n"
  }
  printf 'old text %s\r\n' $(seq 20000) > "$work/old.dat"  # 300 KB
  cp "$work/old.dat" "$full/kelvoro.dat"
  printf '1 2 3' > "$work/small.txt"
  "$full/kelvoro" "$work/small.txt" >/dev/null 2>"$work/full.err" &
  pid=$!
  sleep 1
  dd if=/dev/zero of="$full/filler" bs=4k 2>/dev/null  # until the disk is full
  truncate -s -64k "$full/filler"
  start=$(date +%s%N); kill -TERM "$pid"; wait "$pid"; status=$?; ms=$((($(date +%s%N) - start) / 1000000))
  check "a full disk: the input saved, status 0, within a second ($ms ms)" \
    "$([ "$status" -eq 0 ] && [ "$ms" -lt 1000 ] && [ "$(cat "$full/kelvoro.dat")" = '1 2 3' ]; echo $?)"
  check "and no version left cut" "$(cut_versions "$work/old.dat")"

  # Nearly full (28 KB free): room for the new input, not for it and the
  # 24 KB copy of the old input (its file, description and corrections) too.
  # The saves come first; the copy may take what is left. The old input's
  # corrections go with it: the file loaded over it has none of them.
  rm -rf "$full/filler" "$full/kelvoro.history"
  printf 'old text %s\r\n' $(seq 1100) > "$work/old.dat"  # 16 KB
  cp "$work/old.dat" "$full/kelvoro.dat"
  printf '{"corrections": [{"text": "new text 1", "leaveLine": true}, {"text": "old text 1", "leaveLine": true}]}' \
    > "$full/kelvoro.fix"
  printf 'new text %s\r\n' $(seq 700) > "$work/edit.txt"  # 10 KB
  "$full/kelvoro" "$work/edit.txt" >/dev/null 2>&1 &
  pid=$!
  sleep 1
  dd if=/dev/zero of="$full/filler" bs=4k 2>/dev/null
  truncate -s -28k "$full/filler"
  kill -TERM "$pid"
  # A failed save leaves its error box open: a copy still running is ended.
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null; wait "$pid"; status=$?
  check "a nearly full disk: the edit saved, status 0" \
    "$([ "$status" -eq 0 ] && [ "$(tr -d '\r' < "$full/kelvoro.dat")" = "$(tr -d '\r' < "$work/edit.txt")" ]; echo $?)"
  check "and none of the old input's corrections saved with it" \
    "$(! grep -qs 'text 1' "$full/kelvoro.fix"; echo $?)"
  check "and no version left cut" "$(cut_versions "$work/old.dat")"
  umount "$full"
else
  echo "full disk: left out (no tmpfs could be mounted here)"
fi
# The next start removes what interrupted saves left, and nothing else.
printf 'x' > "$work/kelvoro.dat.kelvoro-save.Ab12Cd"
printf 'x' > "$work/kelvoro.ini.kelvoro-save.zz99ZZ"
printf 'mine' > "$work/kelvoro.dat.backup"
"$work/kelvoro" >/dev/null 2>&1 &
pid=$!
sleep 1
kill -TERM "$pid"; wait "$pid"
check "leftovers of interrupted saves removed at start" \
  "$(! ls "$work" | grep -q '\.kelvoro-save\.' && [ "$(cat "$work/kelvoro.dat.backup")" = mine ]; echo $?)"

# Bad settings files: defaults, and the window still works.
for kind in binary longline nosection range; do
  case $kind in
    binary) head -c 4096 /dev/urandom > "$work/kelvoro.ini" ;;
    longline) head -c 10000000 /dev/zero | tr '\0' 'x' > "$work/kelvoro.ini" ;;
    nosection) printf 'Width=abc\r\nTop=99999999999\r\n' > "$work/kelvoro.ini" ;;
    range) printf '[TMainForm]\r\nWidth=-5\r\nHeight=99999999999\r\nTop=0x7FFFFFFF\r\nTabIndex=9\r\n' > "$work/kelvoro.ini" ;;
  esac
  "$work/kelvoro" >/dev/null 2>&1 &
  pid=$!
  sleep 1
  alive=$(kill -0 "$pid" 2>/dev/null; echo $?)
  kill -TERM "$pid" 2>/dev/null; wait "$pid"; status=$?
  check "bad settings file ($kind): runs and ends normally" "$([ "$alive" -eq 0 ] && [ "$status" -eq 0 ]; echo $?)"
done

checks_done
