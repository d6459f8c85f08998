#!/usr/bin/env bash
# A whole editing session in a real X server: open a copy of the sample map,
# drag a new area on the map, select a row and delete it with the Delete key,
# save, confirm the message box and quit; then the file must hold exactly the
# expected areas. Leaves a screenshot of the window in the artefact folder.
#   window_session.sh NAVAREO NAVAREO_CLI SAMPLE ARTEFACT_DIR
set -euo pipefail
navareo=$1 cli=$2 sample=$3 artefacts=$4
source "$(dirname "$0")/x_session.sh"
require_tools import
start_x
mkdir -p "$artefacts"
cp "$sample" "$work/town.cmp"
start_navareo "$work/town.cmp"

# The map box lies at 351,101 in the window; drag from block (10,20) to (40,25).
at $((351 + 10)) $((101 + 20)); xdotool mousedown 1
at $((351 + 25)) $((101 + 22)); at $((351 + 40)) $((101 + 25)); xdotool mouseup 1

# The table's rows start below its 19-pixel header, 17 pixels each; click the
# second row ("Old Town") and delete it with the Delete key.
at 60 $((117 + 1 + 19 + 17 + 8)); xdotool click 1
xdotool key Delete

# "save", then confirm "navigation data saved !" with Enter.
at 140 21; xdotool click 1
wait_for_box "navigation data saved"
import -window root "$artefacts/window_session.png"
xdotool key Return
wait_for_no_box "navigation data saved"
# Without a window manager the keyboard focus follows clicks: click the label, then quit.
at 400 21; xdotool click 1
xdotool key ctrl+q
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then echo "FAIL: the window did not close"; exit 1; fi
app=""

expected=$'name,left,top,width,height,fxt\r
Whole City,0,0,255,255,1\r
Harbour Road,96,0,100,96,3\r
Eastbank,196,0,60,128,4\r
Market Square,0,96,100,64,5\r
Central Park,100,100,56,56,6\r
University,156,96,44,64,7\r
Riverside,196,128,60,128,8\r
Woodside,0,160,64,96,9\r
Brick Lane,64,160,64,96,10\r
Station,128,160,72,48,11\r
Docks,128,208,72,48,12\r
new area,10,20,30,5,0\r'
actual=$("$cli" zones "$work/town.cmp")
if [[ $actual != "$expected" ]]; then
  echo "FAIL: the saved areas differ"
  diff <(echo "$expected") <(echo "$actual") || true
  cat "$work/app.log"
  exit 1
fi
echo "PASS: the session saved the expected areas (screenshot: $artefacts/window_session.png)"
