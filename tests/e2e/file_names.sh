#!/usr/bin/env bash
# Map files whose names are not UTF-8 (older maps named in an 8-bit code
# page), in a real X server: one given on the command line, one picked in the
# Open dialog (which shows its name as Qt reads it, each odd byte as U+FFFD,
# and is answered by typing that name). Each opens, and a save writes into
# that very file.
#   file_names.sh NAVAREO NAVAREO_CLI SAMPLE
set -euo pipefail
navareo=$(realpath "$1") cli=$(realpath "$2") sample=$3
source "$(dirname "$0")/x_session.sh"
require_tools
start_x
name=$'n\xe9v\xe9.cmp'
mkdir "$work/maps"
cp "$sample" "$work/maps/$name"
cd "$work/maps"
start_navareo "$name"
click_at 302 83 # "add"
save_and_confirm
quit_navareo
areas=$("$cli" zones "$work/maps/$name" | tr -d '\r' | tail -n +2 | wc -l)
[[ $areas == 13 ]] || fail "the map holds $areas areas instead of 13"
[[ $(ls "$work/maps" | wc -l) == 1 ]] || fail "a file of another name appeared: $(ls "$work/maps")"

# Through the Open dialog: bytes 0xFF 0xFE, never valid UTF-8.
dialog_name=$'\xff\xfe.cmp'
cp "$sample" "$work/maps/$dialog_name"
start_navareo
click_at 400 21
xdotool key ctrl+o
wait_for_dialog "Open"
xdotool type --delay 50 $'\uFFFD\uFFFD.cmp'
xdotool key Return
for _ in $(seq 50); do [[ $(app_windows) == 1 ]] && break; sleep 0.1; done
[[ $(app_windows) == 1 ]] || fail "the Open dialog did not take the name"
click_at 302 83 # "add"
save_and_confirm
quit_navareo
areas=$("$cli" zones "$work/maps/$dialog_name" | tr -d '\r' | tail -n +2 | wc -l)
[[ $areas == 13 ]] || fail "the map picked in the dialog holds $areas areas instead of 13"
[[ $(ls "$work/maps" | wc -l) == 2 ]] || fail "a file of another name appeared: $(ls "$work/maps")"
echo "PASS: maps named in an 8-bit code page opened and saved, from the command line and the Open dialog"
