#!/usr/bin/env bash
# The map window as a workplace, in a real X server under a window manager
# (openbox, which takes Alt+click for itself): draw an area with Ctrl+drag,
# name it and set its fxt in the panel, move it with the arrow keys (a run of
# presses is one undo step), resize it by a grip by an exact number of blocks,
# raise it with Page Up, delete another area chosen from the right-click
# menu, save with Ctrl+S, all from the map window; then the file must hold
# exactly the expected rows and both titles lose their unsaved mark. A second
# run draws an area without a file and quits: the program asks first.
#   map_workplace_session.sh NAVAREO NAVAREO_CLI SAMPLE
set -euo pipefail
navareo=$1 cli=$2 sample=$3
source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/map_session.sh"
require_tools import convert openbox
start_x 1600x1250x24
start_window_manager
cp "$sample" "$work/town.cmp"


"$navareo" --map "$work/town.cmp" >"$work/app.log" 2>&1 &
app=$!
win=$(wait_title '^town\.cmp — Navareo$')
map=$(wait_title '^town\.cmp — Navareo — map$')
focus_map
map_at_4x

# Ctrl+drag over "Whole City" from block 20, 20 to block 29, 24 draws a new
# area of 9 x 4 blocks at 20, 20. It is
# selected, named "new area", and the keys stay with the map.
block 20 20
xdotool keydown ctrl mousedown 1
block 25 22
block 29 24
xdotool mouseup 1 keyup ctrl
# F2 goes to the name in the panel; Tab applies it and goes on to the fxt.
xdotool key F2
xdotool type --delay 30 "Mill Pond"
xdotool key Tab
xdotool type --delay 30 "13"
xdotool key Return Escape
# Three presses are one step: Ctrl+Z takes all of them back. Two more after
# the undo are a step of their own.
xdotool key Right Right Down
xdotool key ctrl+z
xdotool key Right Right
# Its bottom-right grip (its corner now at blocks 31, 24) dragged by 12, 8
# pixels: exactly 3, 2 blocks.
view_at $((4 * 31)) $((4 * 24))
xdotool mousedown 1
view_at $((4 * 31 + 6)) $((4 * 24 + 4))
view_at $((4 * 31 + 12)) $((4 * 24 + 8))
xdotool mouseup 1
# Page Up: one place up in priority, before "Docks".
xdotool key Page_Up
# Right-click on "Old Town" away from the new area: the menu holds "Whole
# City (has priority)" and "Old Town"; choose the second, then Delete.
block 60 60
xdotool click 3
for _ in $(seq 100); do
  [[ $(xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -cvx -e "$win" -e "$map") -gt 0 ]] && break
  sleep 0.1
done
xdotool key Down Down Return
for _ in $(seq 100); do
  [[ $(xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -cvx -e "$win" -e "$map") -eq 0 ]] && break
  sleep 0.1
done
xdotool key Delete
wait_title '^town\.cmp\* — Navareo — map$' >/dev/null
wait_title '^town\.cmp\* — Navareo$' >/dev/null

# Ctrl+S from the map window, and the box that confirms it.
xdotool key ctrl+s
confirm_box "navigation data saved"
wait_title '^town\.cmp — Navareo — map$' >/dev/null
wait_title '^town\.cmp — Navareo$' >/dev/null
expect_zones "$work/town.cmp" 'name,left,top,width,height,fxt
Whole City,0,0,255,255,1
Harbour Road,96,0,100,96,3
Eastbank,196,0,60,128,4
Market Square,0,96,100,64,5
Central Park,100,100,56,56,6
University,156,96,44,64,7
Riverside,196,128,60,128,8
Woodside,0,160,64,96,9
Brick Lane,64,160,64,96,10
Station,128,160,72,48,11
Mill Pond,22,20,12,6,13
Docks,128,208,72,48,12' "the map window's edits were not saved as expected"

# Ctrl+Q from the map window ends the program: nothing is unsaved.
focus_map
xdotool key ctrl+q
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "Ctrl+Q in the map window did not quit"
app=""

# No file: an area drawn on the map is not thrown away without a question.
"$navareo" --map >"$work/app.log" 2>&1 &
app=$!
win=$(wait_title '^Navareo$')
map=$(wait_title '^Navareo — map$')
focus_map
xdotool mousemove --window "$map" --sync 200 200 mousedown 1
xdotool mousemove --window "$map" --sync 260 240 mouseup 1
xdotool key ctrl+q
# The question is a window of the program other than its two, with the focus.
question=""
for _ in $(seq 200); do
  others=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -vx -e "$win" -e "$map" || true)
  [[ -n $others ]] && focus_is_on "$others" && question=$box && break
  sleep 0.1
done
[[ -n $question ]] || fail "no question before the drawn areas are thrown away"
xdotool key Escape
wait_for_no_box "the question"
kill -0 "$app" 2>/dev/null || fail "the program ended though the question was cancelled"
echo "PASS: the map window's panel, list, keys and menus edited and saved the expected areas"
