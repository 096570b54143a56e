#!/usr/bin/env bash
# Runs the real editor binary on a private X server and compiles a saved map with F7: a stand-in compiler
# configured in a scratch settings file prints lines and writes a point file; the "Build" log window appears,
# and the leak path is drawn over the map in its magenta pen. Where a real qbsp is on PATH, a small leaking
# map made here is compiled with it too. Arguments: the zandrel binary, the folder of real maps (unused).
set -euo pipefail
source "$(dirname "$0")/common.bash"

export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/zandrel" "$work/maps"

# A box room with a hole in its floor and a light inside: a map that leaks.
cat >"$work/maps/leak room.map" <<'MAP'
{
"classname" "worldspawn"
{
( -128 -128 -144 ) ( -128 128 -144 ) ( 128 -128 -144 ) GROUND1 0 0 0 1 1
( 128 128 -128 ) ( 128 -128 -128 ) ( -128 128 -128 ) GROUND1 0 0 0 1 1
( -128 -128 -144 ) ( 128 -128 -144 ) ( -128 -128 0 ) GROUND1 0 0 0 1 1
( 128 -64 0 ) ( -128 -64 0 ) ( 128 -64 -144 ) GROUND1 0 0 0 1 1
( -128 -128 -144 ) ( -128 -128 0 ) ( -128 128 -144 ) GROUND1 0 0 0 1 1
( 128 128 0 ) ( 128 -128 0 ) ( 128 128 -144 ) GROUND1 0 0 0 1 1
}
{
( -128 -128 128 ) ( 128 -128 128 ) ( -128 128 128 ) GROUND1 0 0 0 1 1
( 128 128 144 ) ( -128 128 144 ) ( 128 -128 144 ) GROUND1 0 0 0 1 1
( -128 -128 128 ) ( -128 -128 144 ) ( 128 -128 128 ) GROUND1 0 0 0 1 1
( 128 128 128 ) ( 128 128 144 ) ( -128 128 128 ) GROUND1 0 0 0 1 1
( -128 -128 128 ) ( -128 128 128 ) ( -128 -128 144 ) GROUND1 0 0 0 1 1
( 128 128 128 ) ( 128 -128 128 ) ( 128 128 144 ) GROUND1 0 0 0 1 1
}
}
{
"classname" "light"
"origin" "0 0 0"
}
MAP

cat >"$work/fakeqbsp" <<'SH'
#!/bin/sh
echo "stand-in qbsp reading $1"
echo "leak: the map is open to the void" >&2
printf -- '-200 -200 -100\n0 0 -100\n0 0 0\n200 200 0\n' > "${1%.map}.pts"
SH
chmod +x "$work/fakeqbsp"
printf 'compile_step_1 = %s {map}\n' "$work/fakeqbsp" >"$XDG_CONFIG_HOME/zandrel/settings"

# Counts the magenta pixels of a window: the leak pen's colour and no other figure's.
magenta() {
  /usr/bin/python3 - "$1" <<'PY'
import sys
from Xlib import X, display
d = display.Display()
window = d.create_resource_object("window", int(sys.argv[1], 0))
g = window.get_geometry()
data = window.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF).data
print(sum(1 for i in range(0, len(data), 4) if data[i] == 0xFF and data[i + 1] == 0 and data[i + 2] == 0xFF))
PY
}

(cd "$top" && exec "$binary" "$work/maps/leak room.map" >"$work/editor.log" 2>&1) &
editor_pid=$!
window=""
wait_for has_main_window || { echo "smoke: no window titled \"$title\" appeared"; cat "$work/editor.log"; exit 1; }
settle
[[ $(magenta "$window") -eq 0 ]] || { echo "smoke: magenta in the view before any compile"; exit 1; }

focus "$window"
xdotool key F7
log=$(wait_window_named Build)
[[ -n "$log" ]] || { echo "smoke: no \"Build\" log window after F7"; cat "$work/editor.log"; exit 1; }
echo "smoke: F7 opened the Build log window $log"
[[ -s "$work/maps/leak room.pts" ]] || { echo "smoke: the stand-in compiler did not run"; exit 1; }

shown=0
leak_drawn() { shown=$(magenta "$window"); [[ $shown -gt 0 ]]; }
wait_for leak_drawn || { echo "smoke: the leak path is not drawn after the compile"; exit 1; }
echo "smoke: the leak path is drawn ($shown magenta pixels)"
if [[ -n "${ZD_SMOKE_SCREENSHOT:-}" ]] && command -v import >/dev/null; then
  import -window root "$ZD_SMOKE_SCREENSHOT"
fi

# F8 moves the camera onto the path: the picture changes.
before=$(xhelper pixels "$window")
focus "$window"
xdotool key F8
wait_for pixels_differ "$before" || { echo "smoke: F8 did not move the camera along the path"; exit 1; }
echo "smoke: F8 stepped the camera along the path"
close_editor
echo "smoke: the editor closed with the log window open"

if ! command -v qbsp >/dev/null; then
  echo "smoke: SKIPPED the real compile: no qbsp on PATH"
  exit 0
fi
rm -f "$work/maps/leak room.pts"
printf 'compile_step_1 = qbsp {map}\n' >"$XDG_CONFIG_HOME/zandrel/settings"
(cd "$top" && exec "$binary" "$work/maps/leak room.map" >"$work/editor.log" 2>&1) &
editor_pid=$!
window=""
wait_for has_main_window || { echo "smoke: no window titled \"$title\" appeared"; cat "$work/editor.log"; exit 1; }
settle
focus "$window"
xdotool key F7
shown=0
wait_for leak_drawn || true
[[ -s "$work/maps/leak room.pts" ]] || { echo "smoke: qbsp wrote no point file for the leaking map"; exit 1; }
[[ $shown -gt 0 ]] || { echo "smoke: the point file of the real qbsp is not drawn"; exit 1; }
echo "smoke: the real qbsp's point file is drawn"
close_editor
