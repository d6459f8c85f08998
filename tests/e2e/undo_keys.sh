#!/usr/bin/env bash
# Undo in a real X server: a row deleted with the Delete key comes back with
# Ctrl+Z (redone and undone again with Ctrl+Y and Ctrl+Shift+Z on the way),
# and the save then writes exactly the file that was saved before the deletion.
#   undo_keys.sh NAVAREO NAVAREO_CLI SAMPLE
set -euo pipefail
navareo=$1 cli=$2 sample=$3
source "$(dirname "$0")/x_session.sh"
start_on_sample_copy

# A first save gives the file as this program writes it.
save_and_confirm
cp "$work/town.cmp" "$work/before.cmp"

click_row 3
xdotool key Delete
for chord in ctrl+z ctrl+y ctrl+z ctrl+shift+z ctrl+z; do
  xdotool key "$chord"
done

save_and_confirm
quit_navareo

cmp "$work/before.cmp" "$work/town.cmp" || fail "the file changed after the deletion was undone"
echo "PASS: a deletion undone with Ctrl+Z left the saved file unchanged"
