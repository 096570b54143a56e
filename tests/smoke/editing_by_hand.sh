#!/usr/bin/env bash
# Makes and moves a brush in the real editor on a private X server with synthetic input: B places the cube,
# releasing the button leaves it where it is, Save As writes it; a click selects it, a Ctrl-drag moves it by a
# known number of pixels, and Save writes the moved coordinates; a grid step typed into the G prompt is the
# step of the Ctrl+arrow and Home keys; the undo and redo keys and Edit > Undo take those steps back one by one
# and do them again; a texture named in the dialog the information bar opens is one more step to take back;
# a close with a step that is in no file asks whether to save it, after the autosave copy is written.
# Arguments: the zandrel binary, the folder of real maps (unused here).
set -euo pipefail
source "$(dirname "$0")/common.bash"

mkdir "$work/maps"
start_editor "$work/maps"  # no zd.cfg there: no entity boxes, nothing else changes
settle
focus "$window"
read -r client_x client_y client_w client_h < <(xhelper client "$window")
[[ -n "${client_h:-}" ]] || { echo "smoke: the information bar was not found in the window"; exit 1; }
# The view origin: the client centre, 24 pixels lower while the information bar is shown.
center_x=$((client_x + client_w / 2))
center_y=$((client_y + client_h / 2 + 24))
echo "smoke: client area at $client_x,$client_y size ${client_w}x$client_h, view origin $center_x,$center_y"

# Saves through the File menu, typing a name when the item opens the Save As dialog, and waits for the file
# (removed first, so only this save can make it) and for the title without the "*" of unsaved changes.
save_through_menu() {  # $1: the menu item's mnemonic, $2: the file name to type or "" for none, $3: the file
  rm -f "$3"
  open_menu alt+f
  xdotool key "$1"
  if [[ -n "$2" ]]; then
    local dialog
    dialog=$(wait_window_named "Save As")
    [[ -n "$dialog" ]] || { echo "smoke: the Save As dialog did not appear"; exit 1; }
    focus "$dialog"
    xdotool type --delay 20 "$2"
    xdotool key Return
  fi
  wait_for test -s "$3" || { echo "smoke: $3 was not written"; exit 1; }
  expect_title "$(basename "$3")" "after the save"
}

cube() {  # the map of the world entity with the 64-unit cube whose minimum corner is ($1, $2, $3), as written,
         # every face textured $4 (NOTEX when not given)
  local x=$1 y=$2 z=$3 t=${4:-NOTEX} X=$(($1 + 64)) Y=$(($2 + 64)) Z=$(($3 + 64))
  printf '%s\n' '{' ' "classname" "worldspawn"' ' {' \
    "  ( $x $y $z ) ( $x $Y $z ) ( $x $y $Z ) $t 0 0 0 1 1" \
    "  ( $X $y $z ) ( $X $y $Z ) ( $X $Y $z ) $t 0 0 0 1 1" \
    "  ( $x $y $z ) ( $x $y $Z ) ( $X $y $z ) $t 0 0 0 1 1" \
    "  ( $x $Y $z ) ( $X $Y $z ) ( $x $Y $Z ) $t 0 0 0 1 1" \
    "  ( $x $y $z ) ( $X $y $z ) ( $x $Y $z ) $t 0 0 0 1 1" \
    "  ( $x $y $Z ) ( $x $Y $Z ) ( $X $y $Z ) $t 0 0 0 1 1" \
    ' }' '}'
}

expect_map() {  # $1: the file, $2: what it should hold, $3: what that shows
  if ! diff -u <(printf '%s\n' "$2") "$1"; then echo "smoke: $1 is not $3"; exit 1; fi
  echo "smoke: the saved map is $3"
}

# B with the mouse at the view origin: the cube follows the mouse until the button is released, which here
# happens without a move, so it stays at (0, 0, 0).
xdotool mousemove --window "$window" "$center_x" "$center_y"
xdotool key b
xdotool mousedown 1
xdotool mouseup 1
expect_title "untitled*" "after the cube was placed"
saved="$work/maps/cube.map"
save_through_menu a "$saved" "$saved"
expect_map "$saved" "$(cube 0 0 0)" "the cube placed at the origin"

# Looking straight down through the orthographic projection at scale 1 a pixel is a map unit. The cube's handle,
# its minimum corner, is at the view origin; the world entity's handle sits 4 pixels left of and below it.
before=$(xhelper pixels "$window")
xdotool key 1
wait_for pixels_differ "$before" || { echo "smoke: the 1 key did not change the view"; exit 1; }
# The click shows nothing new (the placed cube is selected already); the drag after it is what counts.
xdotool mousemove --window "$window" $((center_x + 1)) $((center_y - 1))
xdotool click 1
# Ctrl-drag 64 pixels right and 32 up, in steps, as a hand would.
xdotool keydown ctrl
xdotool mousedown 1
for step in 1 2 3 4 5 6 7 8; do
  xdotool mousemove --window "$window" $((center_x + 1 + 8 * step)) $((center_y - 1 - 4 * step))
  sleep 0.05
done
xdotool mouseup 1
xdotool keyup ctrl
expect_title "cube.map*" "after the drag"
save_through_menu s "" "$saved"
expect_map "$saved" "$(cube 64 32 0)" "the cube moved by (64, 32, 0)"

# G opens the "Gridsnap" prompt; 8 typed over the 16 it shows makes Ctrl+Right and Home step the cube by 8.
xdotool key g
prompt=$(wait_window_named Gridsnap)
[[ -n "$prompt" ]] || { echo "smoke: G opened no Gridsnap prompt"; exit 1; }
focus "$prompt"
xdotool key End BackSpace BackSpace BackSpace
xdotool type --delay 20 8
xdotool key Return
expect_window_gone Gridsnap "the Gridsnap prompt did not close"
focus "$window"
xdotool key ctrl+Right
expect_title "cube.map*" "after Ctrl+Right"
xdotool key Home
save_through_menu s "" "$saved"
expect_map "$saved" "$(cube 72 32 -8)" "the cube stepped by the typed grid (8, 0, -8)"

# Alt+Backspace takes the Home step back, Shift+Alt+Backspace does it again, Edit > Undo takes it back once
# more and Alt+Backspace then the Ctrl+Right step; each is saved and read.
# Each of them leaves the map as no file holds it, so the title shows the "*" again.
xdotool key alt+BackSpace
expect_title "cube.map*" "after Alt+Backspace"
save_through_menu s "" "$saved"
expect_map "$saved" "$(cube 72 32 0)" "the cube before Home after Alt+Backspace"
xdotool key shift+alt+BackSpace
expect_title "cube.map*" "after Shift+Alt+Backspace"
save_through_menu s "" "$saved"
expect_map "$saved" "$(cube 72 32 -8)" "the cube after Home again after Shift+Alt+Backspace"
open_menu alt+e
xdotool key u
expect_title "cube.map*" "after Edit > Undo"
save_through_menu s "" "$saved"
expect_map "$saved" "$(cube 72 32 0)" "the cube before Home after Edit > Undo"
xdotool key alt+BackSpace
expect_title "cube.map*" "after a second Alt+Backspace"
save_through_menu s "" "$saved"
expect_map "$saved" "$(cube 64 32 0)" "the cube before Ctrl+Right after a second Alt+Backspace"

# A click on the information bar's "All:" line opens the texture dialog for the selected cube; the name typed
# there is one step, which Alt+Backspace takes back once the dialog has closed.
xdotool mousemove --window "$window" $((client_x + 150)) $((client_y + 42))
xdotool click 1
dialog=$(wait_window_named "Select Texture")
[[ -n "$dialog" ]] || { echo "smoke: a click on the All line opened no Select Texture dialog"; exit 1; }
focus "$dialog"
xdotool key ctrl+a
xdotool type --delay 20 WATER1
xdotool key Return
expect_window_gone "Select Texture" "the Select Texture dialog did not close"
expect_title "cube.map*" "after the texture dialog"
focus "$window"
save_through_menu s "" "$saved"
expect_map "$saved" "$(cube 64 32 0 WATER1)" "the cube textured WATER1 through the dialog"
xdotool key alt+BackSpace
expect_title "cube.map*" "after Alt+Backspace of the texture"
save_through_menu s "" "$saved"
expect_map "$saved" "$(cube 64 32 0)" "the cube's texture back after Alt+Backspace"

# A step that is in no file: the close request writes the autosave copy and then asks "Save changes to
# cube.map?". Escape cancels, and the editor goes on; the next close request answered with N ends it unsaved.
xdotool key ctrl+Right
expect_title "cube.map*" "after Ctrl+Right"
ask_on_close() {  # $1: the key that answers
  xhelper close "$window"
  local box
  box=$(wait_window_named Zandrel)
  [[ -n "$box" ]] || { echo "smoke: a close with unsaved changes asked nothing"; exit 1; }
  # The copies of cube.map are named cube-HASH.N.map, HASH eight hexadecimal digits of its full path's hash.
  local copies=("$XDG_STATE_HOME"/zandrel/autosave/cube-????????.1.map)
  [[ ${#copies[@]} -eq 1 && -e "${copies[0]}" ]] || { echo "smoke: no one autosave copy cube-HASH.1.map"; exit 1; }
  expect_map "${copies[0]}" "$(cube 72 32 0)" \
    "the autosave copy, written before the question"
  focus "$box"
  xdotool key "$1"
}
ask_on_close Escape
expect_window_gone Zandrel "the question did not close"
# The editor takes the keyboard again, so it is still handling events after the answer.
focus "$window"
kill -0 "$editor_pid" 2>/dev/null || { echo "smoke: the editor ended after Cancel"; exit 1; }
echo "smoke: Cancel kept the editor running"
ask_on_close n
expect_editor_end
expect_map "$saved" "$(cube 64 32 0)" "the file as last saved, after No"
[[ -z "$(compgen -G "$XDG_STATE_HOME/zandrel/autosave/cube-*.2.map")" ]] || { echo "smoke: a second copy of the same map"; exit 1; }
echo "smoke: the editor ended with code 0"
