#!/usr/bin/env bash
# Edit > Cover gaps in the map window, in a real X server under a window
# manager: the menu opened from the keyboard adds the gap areas (the window
# gains its unsaved mark), Ctrl+S saves them, and the file then holds the rows
# that navareo-cli cover adds to the same map.
#   cover_gaps_session.sh NAVAREO NAVAREO_CLI SAMPLE
set -euo pipefail
navareo=$1 cli=$2 sample=$3
source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/map_session.sh"
require_tools openbox
start_x 1280x1000x24
start_window_manager

# Two areas with a ring of free blocks between them, and the same map covered
# by navareo-cli for comparison.
cp "$sample" "$work/town.cmp"
printf '%s\n' 'name,left,top,width,height,fxt' 'Old town,20,20,100,100,0' 'Harbour,130,30,60,200,1' \
  >"$work/areas.csv"
"$cli" replace "$work/town.cmp" "$work/areas.csv" >"$work/replace.log" 2>&1 || fail "the map could not be made"
cp "$work/town.cmp" "$work/expected.cmp"
"$cli" cover "$work/expected.cmp" >"$work/cover.log" 2>&1 || fail "navareo-cli cover failed"


app=""
"$navareo" --map "$work/town.cmp" >"$work/app.log" 2>&1 &
app=$!
map=$(wait_title '^town\.cmp — Navareo — map$')
xdotool windowactivate --sync "$map" 2>/dev/null || true
for _ in $(seq 100); do [[ $(xdotool getwindowfocus) == "$map" ]] && break; sleep 0.1; done
[[ $(xdotool getwindowfocus) == "$map" ]] || fail "the map window did not get the focus"

# Alt+E opens the Edit menu (one more window of the program), G is Cover
# gaps' key in it.
before=$(app_windows)
xdotool key alt+e
for _ in $(seq 100); do (($(app_windows) > before)) && break; sleep 0.1; done
(($(app_windows) > before)) || fail "Alt+E opened no menu"
xdotool key g
wait_title '^town\.cmp\* — Navareo — map$' >/dev/null

xdotool key ctrl+s
confirm_box "navigation data saved"
wait_title '^town\.cmp — Navareo — map$' >/dev/null
expect_zones "$work/town.cmp" "$("$cli" zones "$work/expected.cmp" | tr -d '\r')" \
  "the window's gap areas differ from navareo-cli cover's"
"$cli" check "$work/town.cmp" >"$work/check.txt" || fail "check found something: $(cat "$work/check.txt")"

xdotool key ctrl+q
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "Ctrl+Q in the map window did not quit"
app=""
echo "PASS: Cover gaps from the Edit menu added the rows navareo-cli cover adds, and they were saved"
