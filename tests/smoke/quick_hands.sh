#!/usr/bin/env bash
# The quick ways of the real editor on a private X server with synthetic input: the wheel and a middle drag move
# the view; a brush copied from one map is pasted into a second map that a second `zandrel FILE` hands to the
# running editor; Ctrl+S saves it, and the window title shows the "*" of unsaved changes until then.
# Arguments: the zandrel binary, the folder of real maps (unused here).
set -euo pipefail
source "$(dirname "$0")/common.bash"
fail() { echo "smoke: $*"; cat "$work/editor.log"; exit 1; }

cube() {  # a map of the world with one 64-unit cube at ($1, $2, 0), every face textured $3
  local x=$1 y=$2 t=$3 X=$(($1 + 64)) Y=$(($2 + 64))
  printf '%s\n' '{' '"classname" "worldspawn"' '{' \
    "( $x $y 0 ) ( $x $Y 0 ) ( $x $y 64 ) $t 0 0 0 1 1" "( $X $y 0 ) ( $X $y 64 ) ( $X $Y 0 ) $t 0 0 0 1 1" \
    "( $x $y 0 ) ( $x $y 64 ) ( $X $y 0 ) $t 0 0 0 1 1" "( $x $Y 0 ) ( $X $Y 0 ) ( $x $Y 64 ) $t 0 0 0 1 1" \
    "( $x $y 0 ) ( $X $y 0 ) ( $x $Y 0 ) $t 0 0 0 1 1" "( $x $y 64 ) ( $x $Y 64 ) ( $X $y 64 ) $t 0 0 0 1 1" \
    '}' '}'
}
mkdir "$work/maps"
cube 0 0 FIRSTTEX >"$work/maps/a.map"
cube 200 0 SECONDTEX >"$work/maps/b.map"

# Waits until the pixels differ from $1.
expect_change() {
  wait_for pixels_differ "$1" || fail "$2"
}
clipboard_owned() { [[ "$(xhelper clipboard "$window")" == owned ]]; }

(cd "$work/maps" && exec "$binary" a.map >"$work/editor.log" 2>&1) &
editor_pid=$!
window=$(wait_window_named "a.map - $title")
[[ -n "$window" ]] || fail "no window titled \"a.map - $title\" appeared"
settle
focus "$window"
read -r client_x client_y client_w client_h < <(xhelper client "$window")
[[ -n "${client_h:-}" ]] || fail "the information bar was not found in the window"
xdotool mousemove --window "$window" $((client_x + client_w / 2)) $((client_y + client_h / 2 + 40))

before=$(xhelper pixels "$window")
xdotool click 4
expect_change "$before" "the wheel did not move the view"
settle
before=$(xhelper pixels "$window")
xdotool mousedown 2
xdotool mousemove_relative -- 60 30
sleep 0.2  # a pause within the drag, as a hand makes
xdotool mousemove_relative -- 20 10
xdotool mouseup 2
expect_change "$before" "a middle drag did not move the view"
echo "smoke: the wheel and a middle drag moved the view"

# The copy must be on the clipboard before b.map is handed over: that comes on another way than the keys.
[[ "$(xhelper clipboard "$window")" == free ]] || fail "the clipboard was taken before the copy"
xdotool key ctrl+a
xdotool key ctrl+Insert
wait_for clipboard_owned || fail "Ctrl+Insert put nothing on the clipboard"

# A second start with a file hands it over and ends at once; the running editor opens it (nothing to save).
(cd "$work/maps" && timeout 20 "$binary" b.map >"$work/second.log" 2>&1) || fail "the second start ended with $?: $(cat "$work/second.log")"
[[ -n "$(wait_window_named "b.map - $title")" ]] || fail "the running editor did not open b.map: $(cat "$work/second.log")"
[[ $(xwininfo -root -tree | grep -c " - $title\"") -eq 1 ]] || fail "a second main window appeared"
echo "smoke: a second zandrel b.map opened b.map in the running editor"

focus "$window"
xdotool key shift+Insert
xdotool mousemove_relative -- 16 0
xdotool click 1
[[ -n "$(wait_window_named "b.map* - $title")" ]] || fail "the title shows no * after the paste"
xdotool key ctrl+s
[[ -n "$(wait_window_named "b.map - $title")" ]] || fail "the title kept its * after Ctrl+S"
grep -q FIRSTTEX "$work/maps/b.map" || fail "Ctrl+S did not write the pasted brush into b.map"
grep -q SECONDTEX "$work/maps/b.map" || fail "b.map lost its own brush"
grep -q SECONDTEX "$work/maps/a.map" && fail "a.map was written"
echo "smoke: the brush copied from a.map was pasted into b.map and Ctrl+S saved it"

close_editor
echo "smoke: the close request ended the editor with code 0"
