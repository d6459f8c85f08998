#!/usr/bin/env bash
# Areas copied from one running Navareo to another, in a real X server under
# a window manager: in the first, select three areas with Ctrl+click, move
# them with one drag and take the move back with one Ctrl+Z; copy two of them
# with Ctrl+C and duplicate them with Ctrl+D; in a second Navareo on another
# map, paste them with Ctrl+V (the first still running and holding the
# clipboard) and save; back in the first, save. navareo-cli zones must then
# show exactly the expected rows of both maps.
#   clipboard_session.sh NAVAREO NAVAREO_CLI SAMPLE
set -euo pipefail
navareo=$1 cli=$2 sample=$3
source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/map_session.sh"
require_tools import openbox
start_x 1600x1250x24
start_window_manager
first="" second=""
trap 'kill "$wm" $first $second 2>/dev/null || true; cleanup' EXIT

# The first map: six areas apart from each other, so that each wins the
# blocks it covers. The second: one area.
cp "$sample" "$work/town.cmp"
printf '%s\n' 'name,left,top,width,height,fxt' 'Alpha,10,10,10,10,1' 'Beta,30,10,10,10,2' \
  'Gamma,50,10,10,10,3' 'Delta,10,40,10,10,4' 'Epsilon,30,40,10,10,5' 'Zeta,100,100,20,20,6' >"$work/town.csv"
"$cli" replace "$work/town.cmp" "$work/town.csv" >"$work/replace.log" 2>&1 || fail "the first map could not be made"
cp "$sample" "$work/harbour.cmp"
printf '%s\n' 'name,left,top,width,height,fxt' 'Quay,200,200,10,10,9' >"$work/harbour.csv"
"$cli" replace "$work/harbour.cmp" "$work/harbour.csv" >>"$work/replace.log" 2>&1 ||
  fail "the second map could not be made"

# quit WINDOW: Ctrl+Q in it, and the program ($app) ends.
quit() {
  focus_window "$1"
  xdotool key ctrl+q
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && fail "Ctrl+Q did not quit"
  wait "$app" 2>/dev/null || true
}

# ---- The first Navareo.
"$navareo" --map "$work/town.cmp" >"$work/app.log" 2>&1 &
app=$! first=$!
map=$(wait_title '^town\.cmp — Navareo — map$')
focus_window "$map"
map_at_4x

# Alpha by a click, Beta and Gamma by Ctrl+click; one drag by Beta moves all
# three, and one Ctrl+Z takes it back: the map is as saved again.
block 15 15
xdotool click 1
block 35 15
xdotool keydown ctrl click 1 keyup ctrl
block 55 15
xdotool keydown ctrl click 1 keyup ctrl
block 35 15
xdotool mousedown 1
block 37 25
block 40 35
xdotool mouseup 1
wait_title '^town\.cmp\* — Navareo — map$' >/dev/null
xdotool key ctrl+z
wait_title '^town\.cmp — Navareo — map$' >/dev/null

# Alpha and Gamma to the clipboard: Escape clears the selection (a click on
# a selected area keeps the group, to drag it), a click and a Ctrl+click.
xdotool key Escape
block 15 15
xdotool click 1
block 55 15
xdotool keydown ctrl click 1 keyup ctrl
xdotool key ctrl+c
# Ctrl+D puts copies of the two after Gamma. The keys are taken in order, so
# once the title shows the change, the copy has been made too (and the first
# Navareo owns the clipboard).
xdotool key ctrl+d
wait_title '^town\.cmp\* — Navareo — map$' >/dev/null

# ---- The second Navareo pastes them at the end of its map, and saves.
"$navareo" --map "$work/harbour.cmp" >"$work/app2.log" 2>&1 &
app=$! second=$!
harbour=$(wait_title '^harbour\.cmp — Navareo — map$')
focus_window "$harbour"
xdotool key ctrl+v
wait_title '^harbour\.cmp\* — Navareo — map$' >/dev/null
kill -0 "$first" 2>/dev/null || fail "the first navareo ended"
xdotool key ctrl+s
confirm_box "navigation data saved in the second"
wait_title '^harbour\.cmp — Navareo — map$' >/dev/null
quit "$harbour"
second=""
expect_zones "$work/harbour.cmp" 'name,left,top,width,height,fxt
Quay,200,200,10,10,9
Alpha,10,10,10,10,1
Gamma,50,10,10,10,3' "the areas pasted in the second navareo were not saved as expected"

# ---- Back in the first: save.
app=$first
focus_window "$map"
xdotool key ctrl+s
confirm_box "navigation data saved in the first"
wait_title '^town\.cmp — Navareo — map$' >/dev/null
quit "$map"
first="" app=""
expect_zones "$work/town.cmp" 'name,left,top,width,height,fxt
Alpha,10,10,10,10,1
Beta,30,10,10,10,2
Gamma,50,10,10,10,3
Alpha,10,10,10,10,1
Gamma,50,10,10,10,3
Delta,10,40,10,10,4
Epsilon,30,40,10,10,5
Zeta,100,100,20,20,6' "the first map was not saved as expected"
echo "PASS: three areas moved as one and undone in one step, two copied into another navareo, pasted, duplicated and saved"
