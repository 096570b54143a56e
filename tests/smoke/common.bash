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

# Each step waits for what it must have caused (a window, a title, the keyboard in a dialog, a file), for at
# most this many seconds: enough for a machine loaded with other work, and a wrong editor still fails with a
# message well within the test's time.
wait_seconds=30

# Runs "$@" every tenth of a second until it succeeds; false when the time is up.
wait_for() {
  local deadline=$((SECONDS + wait_seconds))
  until "$@"; do
    (( SECONDS < deadline )) || return 1
    sleep 0.1
  done
}

# The X server takes a display number picked at random far above the usual ones, another when that one is
# taken. Servers that pick the lowest free number (other runs, other checkouts) can meet: one that ends
# removes its socket file after it has given up its number, and a server started just then on that number
# loses its socket and its editor with it. -noreset: the server otherwise starts afresh whenever its last
# client leaves (a helper below that looked at it), and an editor connecting just then is refused.
xvfb_answers() { xwininfo -display "$1" -root >/dev/null 2>&1; }
for _ in $(seq 20); do
  display=":$((1000 + RANDOM % 30000))"
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  deadline=$((SECONDS + wait_seconds))
  until xvfb_answers "$display" || ! kill -0 "$xvfb_pid" 2>/dev/null || (( SECONDS >= deadline )); do sleep 0.1; done
  xvfb_answers "$display" && break
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
[[ -n "$xvfb_pid" ]] || { echo "smoke: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=$display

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
    d.sync()  # a round trip: the server has taken the request before this client goes away
elif command == "clipboard":
    print("owned" if d.get_selection_owner(d.intern_atom("CLIPBOARD")) != X.NONE else "free")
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
# True once the main window is there; sets $window to it.
has_main_window() { window=$(window_id); [[ -n "$window" ]]; }

# Starts the editor in folder $1 (where it reads zd.cfg) and waits for its window.
start_editor() {
  (cd "$1" && exec "$binary" >"$work/editor.log" 2>&1) &
  editor_pid=$!
  window=""
  wait_for has_main_window || { echo "smoke: no window titled \"$title\" appeared"; cat "$work/editor.log"; exit 1; }
}

# Waits until the window has drawn its grey information bar and its pixels then stop changing.
settle() {
  local before again
  wait_for information_bar_drawn || { echo "smoke: the window drew no information bar"; exit 1; }
  before=$(xhelper pixels "$window")
  for _ in $(seq 50); do
    sleep 0.2
    again=$(xhelper pixels "$window")
    [[ "$again" == "$before" ]] && break
    before=$again
  done
}
information_bar_drawn() { [[ -n "$(xhelper client "$window")" ]]; }

# True when the window's pixels differ from the checksum $1.
pixels_differ() { [[ "$(xhelper pixels "$window")" != "$1" ]]; }

# The id of the first window whose name is exactly $1, or nothing.
window_named() { xwininfo -root -tree | awk -v t="\"$1\":" 'index($0, t) { print $1; exit }'; }
has_window() { [[ -n "$(window_named "$1")" ]]; }
no_window() { [[ -z "$(window_named "$1")" ]]; }
# The id of the first window whose name is exactly $1, waiting for it; empty when none came.
wait_window_named() {
  wait_for has_window "$1" || true
  window_named "$1"
}
# Waits for a window named exactly $1 to be gone; $2 says what failed when it stays.
expect_window_gone() {
  wait_for no_window "$1" || { echo "smoke: $2"; exit 1; }
}

# True when the keyboard goes to window $1 (an id as xwininfo prints it).
has_focus() { [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$(($1))" ]]; }
# Gives window $1 the keyboard (a dialog takes it when it opens; the test only waits for that) and waits until
# its keys go there, so no typed key lands in another window.
focus() {
  wait_for take_focus "$1" || { echo "smoke: window $1 did not get the keyboard"; exit 1; }
}
take_focus() { has_focus "$1" || { xdotool windowfocus "$1" 2>/dev/null; has_focus "$1"; }; }
# Waits for the main window's title to be exactly "$1 - Zandrel ..."; $2 says what failed when it is not.
expect_title() {
  wait_for has_window "$1 - $title" || {
    echo "smoke: the title is not \"$1 - $title\" $2: $(xwininfo -root -tree | grep -o "\"[^\"]* - $title\"")"
    exit 1
  }
}
# A menu of the menu bar is open: its popup, named after the program, is mapped. (The program's hidden leader
# window has the same name but no class.)
menu_open() {
  local id
  for id in $(xwininfo -root -tree | awk '/"zandrel": \("zandrel"/ { print $1 }'); do
    xwininfo -id "$id" | grep -q "Map State: IsViewable" && return 0
  done
  return 1
}
# Opens the menu bar's menu of the Alt key $1 and waits for it.
open_menu() {
  xdotool key "$1"
  wait_for menu_open || { echo "smoke: $1 opened no menu"; exit 1; }
}

editor_ended() { ! kill -0 "$editor_pid" 2>/dev/null; }

# Closes the editor as a window manager would and expects exit code 0.
close_editor() {
  xhelper close "$window"
  expect_editor_end
}

# Waits for the editor to end and expects exit code 0.
expect_editor_end() {
  local status=""
  if wait_for editor_ended; then
    set +e; wait "$editor_pid"; status=$?; set -e
  fi
  if [[ -z "$status" ]]; then
    # What is open, and where the editor waits.
    echo "smoke: the editor did not end after the close request"
    xwininfo -root -tree | grep '"' || true
    if command -v gdb >/dev/null; then
      gdb -p "$editor_pid" -batch -ex "thread apply all bt" 2>/dev/null | grep -E "^#|^Thread" | head -80 || true
    fi
    exit 1
  fi
  editor_pid=""
  [[ $status -eq 0 ]] || { echo "smoke: the editor ended with $status, not 0"; cat "$work/editor.log"; exit 1; }
}
