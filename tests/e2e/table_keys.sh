#!/usr/bin/env bash
# Keys in a real X server that are not the table's own must leave its
# selection alone: Tab, Shift+Tab (only its Shift is the table's), the save
# shortcut, and what is typed into the in-place name editor. Each step edits
# the row that should be selected through the fxt field; the saved file shows
# which row that was.
#   table_keys.sh NAVAREO NAVAREO_CLI SAMPLE
set -euo pipefail
navareo=$1 cli=$2 sample=$3
source "$(dirname "$0")/x_session.sh"
start_on_sample_copy

# Tab from the table: "Central Park" stays selected and in the fields.
click_row 5
xdotool key Tab
apply_fxt 91

# Shift+Tab: Shift, a key of the table, selects the row above; the fields
# follow although the keys are released after the focus has gone.
click_row 5
xdotool key shift+Tab
apply_fxt 92

# Ctrl+S while the table has the focus saves and moves nothing.
click_row 7
xdotool key ctrl+s
confirm_box "after Ctrl+S"
apply_fxt 93

# Renaming in place: a capital letter typed there stays in the editor.
click_row 9
pause_for_input 0.8 # a second click on the selected row, not a double click
click_row 9
# The in-place editor opens when the double-click time has passed.
pause_for_input 1
xdotool type --delay 80 "zA"
xdotool key Return
# Down and Up, keys of the table, come back to the row and load the fields.
xdotool key Down Up
apply_fxt 94

save_and_confirm
quit_navareo

expect_zones "$work/town.cmp" "name,left,top,width,height,fxt
Whole City,0,0,255,255,1
Old Town,0,0,96,96,2
Harbour Road,96,0,100,96,3
Eastbank,196,0,60,128,4
Market Square,0,96,100,64,92
Central Park,100,100,56,56,91
University,156,96,44,64,7
Riverside,196,128,60,128,93
Woodside,0,160,64,96,9
zA,64,160,64,96,94
Station,128,160,72,48,11
Docks,128,208,72,48,12" "the keys edited other rows than the selected ones"
echo "PASS: keys that are not the table's own left the selection alone"
