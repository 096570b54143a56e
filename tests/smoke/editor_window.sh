#!/usr/bin/env bash
# Runs the real editor binary on a private X server: the window appears with its title, a second instance
# exits with code 1, a view key repaints the view, and a close request ends the editor with code 0.
# Arguments: the zandrel binary, the folder of real maps (unused here).
set -euo pipefail

binary=$(realpath "$1")
top=$(cd "$(dirname "$0")/../.." && pwd)
title="Zandrel Beta 0.85"

for tool in Xvfb xwininfo xdotool /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "smoke: $tool is missing (scripts/ensure-packages installs it)"; exit 1; }
done
/usr/bin/python3 -c "import Xlib" 2>/dev/null || { echo "smoke: python3-xlib is missing"; exit 1; }

# A folder of our own for the lock, so an editor a person is running is not disturbed (and does not disturb us).
work=$(mktemp -d)
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" TMPDIR="$work" XDG_STATE_HOME="$work/state"
xvfb_pid=""
editor_pid=""
cleanup() {
  [[ -n "$editor_pid" ]] && kill "$editor_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A free display number: no socket and no lock file for it.
display=""
for n in $(seq 70 160); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then display=":$n"; break; fi
done
[[ -n "$display" ]] || { echo "smoke: no free X display"; exit 1; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
xwininfo -root >/dev/null 2>&1 || { echo "smoke: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }

# Helpers on the X server: a checksum of a window's pixels, and the close request a window manager sends.
xhelper() {
  /usr/bin/python3 - "$@" <<'PY'
import hashlib, sys
from Xlib import X, display, protocol
d = display.Display()
command, window = sys.argv[1], d.create_resource_object("window", int(sys.argv[2], 0))
if command == "pixels":
    g = window.get_geometry()
    image = window.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF)
    print(hashlib.sha1(image.data).hexdigest())
elif command == "close":
    protocols, delete = d.intern_atom("WM_PROTOCOLS"), d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    d.flush()
PY
}

window_id() { xwininfo -root -tree | awk -v t="\"$title\":" '$2 == "\"Zandrel" && index($0, t) { print $1; exit }'; }

cd "$top"  # where the sample zd.cfg lies, as scripts/run starts it
"$binary" >"$work/editor.log" 2>&1 &
editor_pid=$!
window=""
for _ in $(seq 100); do window=$(window_id); [[ -n "$window" ]] && break; sleep 0.1; done
[[ -n "$window" ]] || { echo "smoke: no window titled \"$title\" appeared"; cat "$work/editor.log"; exit 1; }
echo "smoke: window $window titled \"$title\""

set +e
timeout 20 "$binary" >"$work/second.log" 2>&1
second=$?
set -e
[[ $second -eq 1 ]] || { echo "smoke: a second instance exited with $second, not 1"; exit 1; }
grep -q "already running" "$work/second.log" || { echo "smoke: a second instance did not say why it ended"; cat "$work/second.log"; exit 1; }
windows=$(xwininfo -root -tree | grep -c "\"$title\"" || true)
[[ $windows -eq 1 ]] || { echo "smoke: $windows windows titled \"$title\" after the second instance"; exit 1; }
echo "smoke: a second instance exited with 1 and showed nothing"

# Wait for the first paints to settle, so that a change can only come from the key.
before=$(xhelper pixels "$window")
for _ in $(seq 50); do
  sleep 0.2
  again=$(xhelper pixels "$window")
  [[ "$again" == "$before" ]] && break
  before=$again
done
timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
# Zoom in: the world entity's square at the view centre grows.
for _ in 1 2 3 4 5; do xdotool key equal; done
changed=""
for _ in $(seq 50); do
  sleep 0.1
  after=$(xhelper pixels "$window")
  [[ "$after" != "$before" ]] && { changed=yes; break; }
done
[[ -n "$changed" ]] || { echo "smoke: the view did not change after a view key"; exit 1; }
echo "smoke: a view key repainted the view"

xhelper close "$window"
status=""
for _ in $(seq 100); do
  if ! kill -0 "$editor_pid" 2>/dev/null; then
    set +e; wait "$editor_pid"; status=$?; set -e
    break
  fi
  sleep 0.1
done
[[ -n "$status" ]] || { echo "smoke: the editor did not end after the close request"; exit 1; }
editor_pid=""
[[ $status -eq 0 ]] || { echo "smoke: the editor ended with $status, not 0"; cat "$work/editor.log"; exit 1; }
echo "smoke: the close request ended the editor with code 0"
