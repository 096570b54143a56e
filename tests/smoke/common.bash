# Shared by the smoke tests: a private X server, helpers on it, and the editor started on it.
# Sourced, not run; it sets $work, $window and $editor_pid and cleans up on exit.

binary=$(realpath "$1")
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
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

# The X server picks a free display itself and writes its number once it accepts connections: two test
# runs at once (here or in another checkout) cannot take the same one.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { echo "smoke: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
xwininfo -root >/dev/null 2>&1 || { echo "smoke: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }

# Helpers on the X server: a checksum of a window's pixels, the close request a window manager sends, and the
# top-left corner of the main window's client area (where the grey information bar starts) within a window.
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
elif command == "client":
    g = window.get_geometry()
    column = window.get_image(2, 0, 1, g.height, X.ZPixmap, 0xFFFFFFFF).data
    for y in range(g.height):
        b, gr, r = column[4 * y], column[4 * y + 1], column[4 * y + 2]
        if (r, gr, b) == (0xC0, 0xC0, 0xC0):
            print(0, y, g.width, g.height - y)
            break
PY
}

# The main window's title names the map first ("untitled - Zandrel Beta 0.85", "e1m1.map* - ...").
window_id() { xwininfo -root -tree | awk -v t=" - $title\":" 'index($0, t) { print $1; exit }'; }

# Starts the editor in folder $1 (where it reads zd.cfg) and waits for its window.
start_editor() {
  (cd "$1" && exec "$binary" >"$work/editor.log" 2>&1) &
  editor_pid=$!
  window=""
  for _ in $(seq 100); do window=$(window_id); [[ -n "$window" ]] && break; sleep 0.1; done
  [[ -n "$window" ]] || { echo "smoke: no window titled \"$title\" appeared"; cat "$work/editor.log"; exit 1; }
}

# Waits until the window's pixels stop changing.
settle() {
  local before again
  before=$(xhelper pixels "$window")
  for _ in $(seq 50); do
    sleep 0.2
    again=$(xhelper pixels "$window")
    [[ "$again" == "$before" ]] && break
    before=$again
  done
}

# The id of the first window whose name is exactly $1, waiting up to ten seconds for it; empty when none came.
wait_window_named() {
  local id=""
  for _ in $(seq 100); do
    id=$(xwininfo -root -tree | awk -v t="\"$1\":" 'index($0, t) { print $1; exit }')
    [[ -n "$id" ]] && break
    sleep 0.1
  done
  echo "$id"
}

# Closes the editor as a window manager would and expects exit code 0.
close_editor() {
  xhelper close "$window"
  expect_editor_end
}

# Waits for the editor to end and expects exit code 0.
expect_editor_end() {
  local status=""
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
}
