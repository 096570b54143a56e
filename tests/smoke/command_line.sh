#!/usr/bin/env bash
# The editor's command line on the real binary: --help and --version answer without any display, an unknown
# option is refused with code 2, a map named on the command line is opened at start (F then frames it), an
# unreadable one gives its message and leaves a new map, and SIGTERM ends the editor through its close path.
# Arguments: the zandrel binary, the folder of real maps (unused: the map is written here).
set -euo pipefail

source "$(dirname "$0")/common.bash"
# An editor the test left running is killed outright.
cleanup() {
  [[ -n "$editor_pid" ]] && kill -9 "$editor_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
fail() { echo "smoke: $*"; exit 1; }

# Without a display at all.
(
  unset DISPLAY WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
  "$binary" --help >"$work/help.out" 2>"$work/help.err" || fail "--help exited with $?"
  grep -q "^usage: zandrel" "$work/help.out" || fail "--help printed no usage line"
  [[ ! -s "$work/help.err" ]] || fail "--help wrote to standard error: $(cat "$work/help.err")"
  "$binary" --version >"$work/version.out" 2>&1 || fail "--version exited with $?"
  grep -qx "Zandrel Beta 0.85" "$work/version.out" || fail "--version printed: $(cat "$work/version.out")"
  set +e
  "$binary" --no-such-option >"$work/wrong.out" 2>"$work/wrong.err"
  code=$?
  set -e
  [[ $code -eq 2 ]] || fail "an unknown option exited with $code, not 2"
  grep -q "^usage: zandrel" "$work/wrong.err" || fail "an unknown option printed no usage line on standard error"
  [[ ! -s "$work/wrong.out" ]] || fail "an unknown option wrote to standard output"
)
echo "smoke: --help, --version and an unknown option work without a display"

# How many pixels below the info bar are not the black background.
lit_pixels() {
  /usr/bin/python3 - "$1" <<'PY'
import sys
from Xlib import X, display
d = display.Display()
w = d.create_resource_object("window", int(sys.argv[1], 0))
g = w.get_geometry()
top = 160
data = w.get_image(0, top, g.width, g.height - top, X.ZPixmap, 0xFFFFFFFF).data
print(sum(1 for i in range(0, len(data), 4) if data[i] or data[i + 1] or data[i + 2]))
PY
}
# Sets status to the editor's exit code once it has ended, or to "running" when it did not end in time.
wait_end() {
  status=running
  if wait_for editor_ended; then
    set +e; wait "$editor_pid"; status=$?; set -e
    editor_pid=""
  fi
}

# A brush far from the start camera: nothing of it is in view until F frames it.
cat >"$work/far.map" <<'MAP'
{
"classname" "worldspawn"
{
( 4000 4000 0 ) ( 4000 4064 0 ) ( 4000 4000 64 ) GROUND1 0 0 0 1 1
( 4064 4000 0 ) ( 4064 4000 64 ) ( 4064 4064 0 ) GROUND1 0 0 0 1 1
( 4000 4000 0 ) ( 4000 4000 64 ) ( 4064 4000 0 ) GROUND1 0 0 0 1 1
( 4000 4064 0 ) ( 4064 4064 0 ) ( 4000 4064 64 ) GROUND1 0 0 0 1 1
( 4000 4000 0 ) ( 4064 4000 0 ) ( 4000 4064 0 ) GROUND1 0 0 0 1 1
( 4000 4000 64 ) ( 4000 4064 64 ) ( 4064 4000 64 ) GROUND1 0 0 0 1 1
}
}
MAP

cd "$work"
"$binary" "$work/far.map" >"$work/editor.log" 2>&1 &
editor_pid=$!
window=$(wait_window_named "far.map - $title")
[[ -n "$window" ]] || { cat "$work/editor.log"; fail "no window titled \"far.map - $title\" appeared"; }
[[ -z "$(window_named Zandrel)" ]] || fail "opening a map from the command line asked something"
settle
before=$(xhelper pixels "$window")
focus "$window"
xdotool key f
wait_for pixels_differ "$before" || fail "F did not bring the map named on the command line into view"
settle
lit=$(lit_pixels "$window")
# The framed cube lights about 1700 pixels; the empty map's framed world square about 500.
(( lit > 1000 )) || fail "only $lit pixels lit after F: the map named on the command line is not what is shown"
echo "smoke: the map named on the command line opened and F framed it"

kill -TERM "$editor_pid"
wait_end
[[ "$status" == 0 ]] || { cat "$work/editor.log"; fail "after SIGTERM the editor ended with $status, not 0"; }
echo "smoke: SIGTERM ended the editor through its close path with code 0"

"$binary" "$work/missing.map" >"$work/editor.log" 2>&1 &
editor_pid=$!
box=$(wait_window_named Zandrel)
[[ -n "$box" ]] || { cat "$work/editor.log"; fail "an unreadable map on the command line gave no message"; }
[[ -n "$(window_named "untitled - $title")" ]] || fail "the main window is not up behind the message"
focus "$box"
xdotool key Return
wait_for no_window Zandrel || fail "the message did not close"
# The editor takes the keyboard again, so it is still handling events after the message.
window=$(window_named "untitled - $title")
focus "$window"
kill -0 "$editor_pid" 2>/dev/null || fail "the editor ended after the message"
echo "smoke: an unreadable map on the command line was reported and the editor went on"
kill -TERM "$editor_pid"
wait_end
[[ "$status" == 0 ]] || fail "after SIGTERM the editor ended with $status, not 0"
