#!/usr/bin/env bash
# The main window's entry fields after edits in the map window, in a real X
# server. An area is selected in the main window's table; then (a) renamed
# and (b) moved through the map window's panel, and (c) deleted with the
# Delete key in the map window. Each time Enter is pressed in one of the main
# window's entry fields without typing, and the map is saved: the file must
# hold the edit, and no other area may have changed.
#   fields_follow_session.sh NAVAREO NAVAREO_CLI SAMPLE
set -euo pipefail
navareo=$1 cli=$2 sample=$3
source "$(dirname "$0")/x_session.sh"
require_tools
start_x 1600x1250x24
cp "$sample" "$work/town.cmp"
start_navareo "$work/town.cmp"
MX=$X MY=$Y
original=$("$cli" zones "$work/town.cmp" | tr -d '\r')
grep -qx 'Eastbank,196,0,60,128,4' <<<"$original" || fail "the sample has no Eastbank,196,0,60,128,4"

click_at 400 21
xdotool key ctrl+m
map=$(xdotool search --sync --onlyvisible --name "$map_title" | head -n 1)
xdotool windowmove --sync "$map" 0 500
eval "$(xdotool getwindowgeometry --shell "$map")"
AX=$X AY=$Y AH=$HEIGHT
X=$MX Y=$MY

# The keyboard to the map window: a click on its status line, which does nothing else.
focus_map() { xdotool mousemove --sync $((AX + 40)) $((AY + AH - 6)) click 1; pause_for_input 0.3; }
# Enter in the main window's "top" field, without typing.
enter_in_top_field() { click_at 131 83; xdotool key Return; }
# The new areas, and the file must hold them once saved.
expect_after_save() {
  save_and_confirm
  expect_zones "$work/town.cmp" "$1" "$2"
}

# (a) Eastbank (row 3) selected with a click in the main window's table; F2
# in the map window: the panel's name field, its text selected.
click_row 3
focus_map
xdotool key F2
xdotool type --delay 50 "Eastbank North"
xdotool key Return
enter_in_top_field
renamed=${original/Eastbank,196,0,60,128,4/Eastbank North,196,0,60,128,4}
expect_after_save "$renamed" "Enter in the main window put the old name back"

# (b) Tab twice from the name: the panel's left field. Eastbank is still
# selected (a click on the selected row would start editing its name).
focus_map
xdotool key F2 Tab Tab ctrl+a
xdotool type --delay 50 "190"
xdotool key Return
enter_in_top_field
moved=${renamed/Eastbank North,196,0,60,128,4/Eastbank North,190,0,60,128,4}
expect_after_save "$moved" "Enter in the main window put the old left back"

# (c) Delete in the map window: the next area is selected; Enter leaves it as it is.
# The panel's left field still has the map window's focus: Escape takes it back to the map.
focus_map
xdotool key Escape Delete
enter_in_top_field
deleted=$(grep -vx 'Eastbank North,190,0,60,128,4' <<<"$moved")
expect_after_save "$deleted" "Enter in the main window changed another area after a delete in the map window"
quit_navareo
echo "PASS: the main window's entry fields follow the map window's edits and delete"
