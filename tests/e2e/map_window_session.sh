#!/usr/bin/env bash
# A session in the large map window, in a real X server: open a copy of the
# sample map, press Ctrl+M, zoom in with the wheel, move one area by dragging
# it (and cancel a second drag with Escape), resize another by its corner grip
# by an exact amount, nudge a third with the arrow keys, undo that run of
# nudges in one step, save from the main window and quit; then the file must hold
# exactly the expected areas. A second run opens a map with gaps through
# `navareo --map FILE` and shows the coverage (C). Screenshots of the map
# window at 1x, at 8x with names and with the coverage on go to the artefact
# folder.
#   map_window_session.sh NAVAREO NAVAREO_CLI SAMPLE ARTEFACT_DIR
set -euo pipefail
navareo=$1 cli=$2 sample=$3 artefacts=$4
source "$(dirname "$0")/x_session.sh"
require_tools import
start_x 1600x1250x24
mkdir -p "$artefacts"
cp "$sample" "$work/town.cmp"

# wait_window NAME: the id of the first visible window called NAME.
wait_window() {
  local w=""
  for _ in $(seq 200); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) && [[ -n $w ]] && break
    kill -0 "$app" 2>/dev/null || { cat "$work/app.log"; echo "FAIL: navareo ended early"; exit 1; }
    sleep 0.1
  done
  [[ -n $w ]] || { echo "FAIL: no window $1"; exit 1; }
  echo "$w"
}
start() {
  "$navareo" "$@" >"$work/app.log" 2>&1 &
  app=$!
}
quit() {
  # Without a window manager the keyboard focus follows clicks: click the
  # main window's label, then quit; the map window closes with it.
  main_at 400 21; xdotool click 1
  xdotool key ctrl+q
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$app" 2>/dev/null; then echo "FAIL: the windows did not close"; exit 1; fi
  app=""
}

start "$work/town.cmp"
main=$(wait_window "$main_title")
# The message boxes are the windows titled like the main window, less itself.
win=$main
eval "$(xdotool getwindowgeometry --shell "$main")"
MX=$X MY=$Y
main_at() { xdotool mousemove --sync $((MX + $1)) $((MY + $2)); }

# Ctrl+M from the main window (focus it by clicking its label first).
main_at 400 21; xdotool click 1
xdotool key ctrl+m
map=$(wait_window "$map_title")
xdotool windowmove --sync "$map" 0 500
eval "$(xdotool getwindowgeometry --shell "$map")"
VX=$X VY=$Y
view_at() { xdotool mousemove --sync $((VX + $1)) $((VY + $2)); }
# screenshot FILE: the map window once its picture has stopped changing, so
# that the keys before it have been handled and drawn.
screenshot() {
  import -window "$map" "$work/shot-a.png"
  for _ in $(seq 50); do
    import -window "$map" "$work/shot-b.png"
    if cmp -s "$work/shot-a.png" "$work/shot-b.png"; then
      mv "$work/shot-b.png" "$1"
      return 0
    fi
    mv "$work/shot-b.png" "$work/shot-a.png"
  done
  echo "FAIL: the map window did not settle for $1"
  exit 1
}

# 1x for the picture, then back to the fitted zoom.
view_at 300 300; xdotool click 1
# The list of problems closed: the view keeps the whole height it is measured in.
xdotool key ctrl+shift+m
xdotool key ctrl+minus ctrl+minus
screenshot "$artefacts/map_window_1x.png"
# The view's pixels from here on are counted from its own top-left corner.
VY=$((VY + $(map_top "$map" "$artefacts/map_window_1x.png")))
xdotool key ctrl+0

# Zoom in with the wheel at the map's top-left corner: the map's corner stays
# there, so at 4x block (x, y) lies at pixels 4x .. 4x + 3 of the window.
view_at 0 0
for _ in 1 2 3; do xdotool click 4; done  # 2x -> 3x -> 4x -> 6x
xdotool click 5  # back to 4x
block() { view_at $((4 * $1 + 2)) $((4 * $2 + 2)); }
alt_click() { xdotool keydown alt click 1 keyup alt; }

# The click at 1x selected "Whole City", the first area there. Move "Old Town"
# (0,0 96x96) by dragging: Alt+click passes from "Whole City" to it.
block 30 30; alt_click
block 30 30; xdotool mousedown 1
block 32 31; block 34 33; xdotool mouseup 1
# Escape during a second drag of it drops that drag: Old Town stays at 4,3.
block 40 40; xdotool mousedown 1
block 50 45; block 60 60; xdotool key Escape
block 62 62; xdotool mouseup 1

# Resize "Central Park" (100,100 56x56) by its bottom-right grip, taken two
# pixels inside its corner and dragged by exactly 16, 32 pixels: 4, 8 blocks.
block 120 120; alt_click; alt_click
view_at 626 622; xdotool mousedown 1
view_at 634 638; view_at 642 654; xdotool mouseup 1

# Nudge "Market Square" (0,96 100x64): Right, Right, Shift+Down are one undo
# step, so Ctrl+Z takes all three back; the Up after it is a step of its own.
block 50 130; alt_click; alt_click
xdotool key Right Right shift+Down
xdotool key ctrl+z
xdotool key Up

# 8x (Ctrl+= twice from 4x) about the middle of the view, with names.
view_at 386 386
xdotool key ctrl+equal ctrl+equal
screenshot "$artefacts/map_window_8x.png"

# "save" in the main window, then confirm "navigation data saved !".
main_at 140 21; xdotool click 1
confirm_box "navigation data saved"
quit

expected=$'name,left,top,width,height,fxt\r
Whole City,0,0,255,255,1\r
Old Town,4,3,96,96,2\r
Harbour Road,96,0,100,96,3\r
Eastbank,196,0,60,128,4\r
Market Square,0,95,100,64,5\r
Central Park,100,100,60,64,6\r
University,156,96,44,64,7\r
Riverside,196,128,60,128,8\r
Woodside,0,160,64,96,9\r
Brick Lane,64,160,64,96,10\r
Station,128,160,72,48,11\r
Docks,128,208,72,48,12\r'
actual=$("$cli" zones "$work/town.cmp")
if [[ $actual != "$expected" ]]; then
  echo "FAIL: the saved areas differ"
  diff <(echo "$expected") <(echo "$actual") || true
  cat "$work/app.log"
  exit 1
fi

# The sample without "Whole City" and "Central Park" leaves blocks in no area.
"$cli" zones "$sample" | grep -v -e '^Whole City,' -e '^Central Park,' >"$work/gaps.csv"
cp "$sample" "$work/gaps.cmp"
"$cli" replace "$work/gaps.cmp" "$work/gaps.csv"
start --map "$work/gaps.cmp"
main=$(wait_window "$main_title")
map=$(wait_window "$map_title")
xdotool windowmove --sync "$map" 0 500
eval "$(xdotool getwindowgeometry --shell "$map")"
VX=$X VY=$Y
view_at 300 300; xdotool click 1
xdotool key c
screenshot "$artefacts/map_window_coverage.png"
quit
echo "PASS: the map window session saved the expected areas (screenshots in $artefacts)"
