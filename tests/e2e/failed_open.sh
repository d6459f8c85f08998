#!/usr/bin/env bash
# A map file that fails to load, in a real X server: from the command line and
# through the Open dialog. Each time the error box says why (and standard
# error too, for the command line), and a save afterwards never writes into
# the broken file: with no map open it has nowhere to write, with a map open
# it writes that map.
#   failed_open.sh NAVAREO NAVAREO_CLI SAMPLE
set -euo pipefail
navareo=$1 cli=$2 sample=$3
source "$(dirname "$0")/x_session.sh"
require_tools cmp
start_x
# The navigation data of the broken copy runs past its end (the sample ends
# with a 60-byte signature after it).
cp "$sample" "$work/town.cmp"
head -c $(($(stat -c %s "$sample") - 100)) "$sample" >"$work/broken.cmp"
cp "$work/broken.cmp" "$work/broken.orig"

# From the command line.
start_navareo "$work/broken.cmp"
confirm_box "for the broken file"
grep -qx "navareo: cannot load map file $work/broken.cmp: its navigation data (420 bytes at offset [0-9]*) does not fit in the file ([0-9]* bytes)" \
  "$work/app.log" || fail "no line on standard error for the broken file"
save_button_error() {
  click_at 140 21
  confirm_box "after save"
}
save_button_error
quit_navareo
cmp -s "$work/broken.cmp" "$work/broken.orig" || fail "the save wrote into the broken file"

# Through the Open dialog, with a map open.
start_navareo "$work/town.cmp"
click_at 400 21
xdotool key ctrl+o
wait_for_dialog "Open"
xdotool type --delay 20 "$work/broken.cmp"
xdotool key Return
confirm_box "for the broken file"
save_and_confirm
quit_navareo
cmp -s "$work/broken.cmp" "$work/broken.orig" || fail "the save wrote into the broken file"
# The save drops what followed the navigation data (the signature), nothing else.
expect_zones "$work/town.cmp" "$("$cli" zones "$sample" | tr -d '\r')" "the open map was not saved as it was"
echo "PASS: a failed open was reported and no save wrote into the broken file"
