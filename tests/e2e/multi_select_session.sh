#!/usr/bin/env bash
# Several areas at once in the map window, in a real X server under a window
# manager: select three areas with Ctrl+click, move them with one drag, take
# the move back with one Ctrl+Z (the window loses its unsaved mark) and redo
# it, select two more with a Shift+drag band and delete them with Delete, and
# save with Ctrl+S; then the file must hold exactly the expected rows.
#   multi_select_session.sh NAVAREO NAVAREO_CLI SAMPLE
set -euo pipefail
navareo=$1 cli=$2 sample=$3
source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/map_session.sh"
require_tools import openbox
start_x 1600x1250x24
start_window_manager

# A map of six areas apart from each other, so that each wins the blocks it covers.
cp "$sample" "$work/town.cmp"
printf '%s\n' 'name,left,top,width,height,fxt' 'Alpha,10,10,10,10,1' 'Beta,30,10,10,10,2' \
  'Gamma,50,10,10,10,3' 'Delta,10,40,10,10,4' 'Epsilon,30,40,10,10,5' 'Zeta,100,100,20,20,6' >"$work/areas.csv"
"$cli" replace "$work/town.cmp" "$work/areas.csv" >"$work/replace.log" 2>&1 || fail "the map could not be made"


app=""
"$navareo" --map "$work/town.cmp" >"$work/app.log" 2>&1 &
app=$!
map=$(wait_title '^town\.cmp — Navareo — map$')
focus_map
map_at_4x

# Alpha by a click, Beta and Gamma by Ctrl+click.
block 15 15
xdotool click 1
block 35 15
xdotool keydown ctrl click 1 keyup ctrl
block 55 15
xdotool keydown ctrl click 1 keyup ctrl
# One drag by Beta: all three go 5 blocks right and 20 down.
block 35 15
xdotool mousedown 1
block 37 25
block 40 35
xdotool mouseup 1
wait_title '^town\.cmp\* — Navareo — map$' >/dev/null
# One Ctrl+Z takes the whole move back: the map is as saved again.
xdotool key ctrl+z
wait_title '^town\.cmp — Navareo — map$' >/dev/null
xdotool key ctrl+y
wait_title '^town\.cmp\* — Navareo — map$' >/dev/null
# A Shift+drag band from block 5, 35 to 45, 55 holds Delta and Epsilon
# wholly; the moved three start above it.
block 5 35
xdotool keydown shift mousedown 1
block 25 45
block 45 55
xdotool mouseup 1 keyup shift
xdotool key Delete

xdotool key ctrl+s
confirm_box "navigation data saved"
wait_title '^town\.cmp — Navareo — map$' >/dev/null
expect_zones "$work/town.cmp" 'name,left,top,width,height,fxt
Alpha,15,30,10,10,1
Beta,35,30,10,10,2
Gamma,55,30,10,10,3
Zeta,100,100,20,20,6' "the group's move and delete were not saved as expected"

focus_map
xdotool key ctrl+q
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "Ctrl+Q in the map window did not quit"
app=""
echo "PASS: three areas moved as one and undone in one step, two deleted from a band, and saved"
