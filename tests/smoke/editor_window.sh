#!/usr/bin/env bash
# Runs the real editor binary on a private X server: the window appears with its title, a second instance
# exits with code 1, a view key repaints the view, and a close request ends the editor with code 0.
# Arguments: the zandrel binary, the folder of real maps (unused here).
set -euo pipefail
source "$(dirname "$0")/common.bash"

start_editor "$top"  # where the sample zd.cfg lies, as scripts/run starts it
echo "smoke: window $window titled \"$title\""

set +e
timeout 20 "$binary" >"$work/second.log" 2>&1
second=$?
set -e
[[ $second -eq 1 ]] || { echo "smoke: a second instance exited with $second, not 1"; exit 1; }
grep -q "already running" "$work/second.log" || { echo "smoke: a second instance did not say why it ended"; cat "$work/second.log"; exit 1; }
windows=$(xwininfo -root -tree | grep -c " - $title\"" || true)
[[ $windows -eq 1 ]] || { echo "smoke: $windows windows titled \"$title\" after the second instance"; exit 1; }
echo "smoke: a second instance exited with 1 and showed nothing"

# Wait for the first paints to settle, so that a change can only come from the key.
settle
before=$(xhelper pixels "$window")
focus "$window"
# Zoom in: the world entity's square at the view centre grows.
for _ in 1 2 3 4 5; do xdotool key equal; done
wait_for pixels_differ "$before" || { echo "smoke: the view did not change after a view key"; exit 1; }
echo "smoke: a view key repainted the view"

close_editor
echo "smoke: the close request ended the editor with code 0"
