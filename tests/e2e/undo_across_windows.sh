#!/usr/bin/env bash
# Undo across the two windows, in a real X server. (a) With an entry field of
# the main window as its last focus, Ctrl+Z in the map window undoes the
# map's last step, not the field's text. (b) After an undo, Enter in a field
# writes the row as it now is: the undone change does not come back. Each
# part ends with a save, and the file must hold the sample's areas again.
#   undo_across_windows.sh NAVAREO NAVAREO_CLI SAMPLE
set -euo pipefail
navareo=$1 cli=$2 sample=$3
source "$(dirname "$0")/x_session.sh"
require_tools
start_x 1600x1250x24
cp "$sample" "$work/town.cmp"
start_navareo "$work/town.cmp"
original=$("$cli" zones "$work/town.cmp" | tr -d '\r')
edited=${original/Eastbank,196,0,60,128,4/Eastbank,196,0,60,128,9}
[[ $edited != "$original" ]] || fail "the sample has no Eastbank,196,0,60,128,4"

# (a) Row 3 gets fxt 9 through the field; the save proves the edit.
click_row 3
apply_fxt 9
save_and_confirm
expect_zones "$work/town.cmp" "$edited" "the fxt field did not reach row 3"
click_at 267 83 # the fxt field is the main window's focus again
xdotool key ctrl+m
map=$(xdotool search --sync --onlyvisible --name "$map_title" | head -n 1)
xdotool windowmove --sync "$map" 0 500
eval "$(xdotool getwindowgeometry --shell "$map")"
# Focus the map window with a click on the map (it selects the area there).
xdotool mousemove --sync $((X + 300)) $((Y + 300)) click 1
xdotool key ctrl+z
eval "$(xdotool getwindowgeometry --shell "$win")"
save_and_confirm
expect_zones "$work/town.cmp" "$original" "Ctrl+Z in the map window did not undo the map's last step"

# (b) The same edit, undone from the main window's add button, then Enter in
# the fxt field.
click_row 2
click_row 3
apply_fxt 9
xdotool key Tab ctrl+z
click_at 267 83
xdotool key Return
save_and_confirm
expect_zones "$work/town.cmp" "$original" "Enter after Ctrl+Z put the undone change back"
quit_navareo
echo "PASS: undo takes the map's step from either window, and the fields follow it"
