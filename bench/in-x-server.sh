#!/usr/bin/env bash
# Runs a command in its own Xvfb display (QT_QPA_PLATFORM=xcb), with a session
# bus and an accessibility bus (at-spi2-core); with --a11y, Qt's bridge to
# that bus is on, as when a screen reader runs.
#   bench/in-x-server.sh [--a11y] COMMAND [ARG...]
set -euo pipefail
a11y=0
[ "${1:-}" = --a11y ] && { a11y=1; shift; }
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=xcb
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
eval "$(dbus-launch --sh-syntax)"
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
bus=$!
trap 'kill $bus $DBUS_SESSION_BUS_PID $xvfb 2>/dev/null; sleep 0.3; rm -rf "$work" 2>/dev/null' EXIT
sleep 0.5
if [ "$a11y" = 1 ]; then
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@"
else
  "$@"
fi
