#!/usr/bin/env bash
# Runs a command on a virtual display of its own under a real window manager: Xvfb on a free display,
# openbox on it, then the command on the xcb platform; both are stopped when it ends. Listing the tests
# of a test program needs no display and runs it directly.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 command [arguments...]" >&2; exit 2; }
for argument in "$@"; do
  [ "$argument" = --gtest_list_tests ] && exec "$@"
done

dir="$(mktemp -d)"
xvfb=""
wm=""
stop() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap stop EXIT

# Xvfb picks a free display and writes its number once it takes connections.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$dir/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$dir/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$dir/display" ] || { echo "Xvfb gave no display in 10 s" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$dir/display")"

# openbox is ready once it names itself on the root window.
HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache" openbox --sm-disable 2>"$dir/openbox.log" &
wm=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$wm" 2>/dev/null || { cat "$dir/openbox.log" >&2; echo "openbox did not start" >&2; exit 1; }
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
  { echo "openbox was not ready in 10 s" >&2; exit 1; }

export QT_QPA_PLATFORM=xcb
# The toolkit's session-bus client keeps a buffer to the end when it finds no bus.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan-window-manager.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
status=0
"$@" || status=$?
exit "$status"
