#!/usr/bin/env bash
# SIGTERM while a prompt is open: with a new cube placed and in no file, G opens the "Gridsnap" prompt, and a
# SIGTERM sent while it stays open must write the autosave copy and end the editor (code 0) within a second,
# as a shutdown that follows SIGTERM with SIGKILL a few seconds later would otherwise lose the cube.
# Arguments: the zandrel binary, the folder of real maps (unused here).
set -euo pipefail
source "$(dirname "$0")/common.bash"

mkdir "$work/maps"
start_editor "$work/maps"
settle
focus "$window"
read -r client_x client_y client_w client_h < <(xhelper client "$window")
[[ -n "${client_h:-}" ]] || { echo "smoke: the information bar was not found in the window"; exit 1; }

# B places a cube where the mouse is; releasing the button without a move leaves it there.
xdotool mousemove --window "$window" $((client_x + client_w / 2)) $((client_y + client_h / 2 + 24))
xdotool key b
xdotool mousedown 1
xdotool mouseup 1
expect_title "untitled*" "after the cube was placed"

xdotool key g
prompt=$(wait_window_named Gridsnap)
[[ -n "$prompt" ]] || { echo "smoke: G opened no Gridsnap prompt"; exit 1; }
# The prompt has the keyboard once its own event loop runs.
focus "$prompt"
copies="$XDG_STATE_HOME/zandrel/autosave"
[[ -z "$(compgen -G "$copies/*.map")" ]] || { echo "smoke: a copy was written before the signal"; exit 1; }

kill -TERM "$editor_pid"
sent=$(date +%s%N)
status=""
while (( $(date +%s%N) - sent < 1000000000 )); do
  if ! kill -0 "$editor_pid" 2>/dev/null; then
    set +e; wait "$editor_pid"; status=$?; set -e
    break
  fi
  sleep 0.05
done
took=$(( ($(date +%s%N) - sent) / 1000000 ))
[[ -n "$status" ]] || { echo "smoke: the editor was still running one second after SIGTERM with the prompt open"; exit 1; }
editor_pid=""
[[ $status -eq 0 ]] || { echo "smoke: after SIGTERM the editor ended with $status, not 0"; cat "$work/editor.log"; exit 1; }
found=("$copies"/untitled-*.1.map)
[[ -e "${found[0]}" ]] || { echo "smoke: no autosave copy after SIGTERM"; ls -la "$copies" 2>&1; exit 1; }
grep -q "NOTEX" "${found[0]}" || { echo "smoke: the copy does not hold the new cube"; cat "${found[0]}"; exit 1; }
echo "smoke: SIGTERM with the Gridsnap prompt open wrote ${found[0]##*/} and ended the editor in $took ms"
