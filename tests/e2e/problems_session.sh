#!/usr/bin/env bash
# The map window's list of problems, in a real X server: on a map where one
# area lies wholly under another (its only problem), a click on that line of
# the list selects the area, Delete removes it and Ctrl+S saves, all in the
# map window under a window manager; then the file must hold exactly the
# other areas.
#   problems_session.sh NAVAREO NAVAREO_CLI SAMPLE
set -euo pipefail
navareo=$1 cli=$2 sample=$3
source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/map_session.sh"
require_tools import convert openbox
start_x 1280x1024x24
start_window_manager

# Every block covered, the fxt numbers apart, and "Under" behind "Whole".
printf 'name,left,top,width,height,fxt\r\nWhole,0,0,255,255,1\r\nUnder,10,10,5,5,2\r\nEast,255,0,1,255,3\r\nSouth,0,255,255,1,4\r\nCorner,255,255,1,1,5\r\n' \
  >"$work/rows.csv"
cp "$sample" "$work/town.cmp"
"$cli" replace "$work/town.cmp" "$work/rows.csv" >/dev/null
[[ $("$cli" check "$work/town.cmp" | head -n 1) == "warning: 1 area wins no block: earlier areas cover all of it (row 2)" ]] ||
  fail "the map has other problems: $("$cli" check "$work/town.cmp")"


"$navareo" --map "$work/town.cmp" >"$work/app.log" 2>&1 &
app=$!
win=$(wait_title '^town\.cmp — Navareo$')
map=$(wait_title '^town\.cmp — Navareo — map$')
focus_map
# At 1x the view's left columns show no map.
xdotool key ctrl+minus ctrl+minus ctrl+minus
settled "$work/1x.png"
# The list of problems lies below the view: in the left column of the
# window, the first white row under the view's dark background is its first
# line. (awk reads to the end: convert must not meet a closed pipe.)
list_top=$(convert "$work/1x.png" -crop 1x2000+8+0 +repage txt:- |
  awk -F'[,:]' '/#303030/ {dark = 1} dark && !found && /#FFFFFF/ {print $2; found = 1}')
[[ -n $list_top ]] || fail "no list of problems in the map window"
xdotool mousemove --window "$map" --sync 40 $((list_top + 6)) click 1
xdotool key Delete
wait_title '^town\.cmp\* — Navareo — map$' >/dev/null
xdotool key ctrl+s
confirm_box "navigation data saved"
wait_title '^town\.cmp — Navareo — map$' >/dev/null
expect_zones "$work/town.cmp" 'name,left,top,width,height,fxt
Whole,0,0,255,255,1
East,255,0,1,255,3
South,0,255,255,1,4
Corner,255,255,1,1,5' "a click on the problem did not select the hidden area"
[[ $("$cli" check "$work/town.cmp") == "no findings" ]] || fail "problems are left: $("$cli" check "$work/town.cmp")"
echo "PASS: a click on a problem selected its area, which was then deleted and saved"
