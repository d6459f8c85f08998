#!/usr/bin/env bash
# Space held on a focused glyph button in a real X server, where the server's
# auto-repeat arrives as release and press pairs: the button clicks once, when
# Space comes up. Checked on "add": one click by mouse, one by a held Space,
# and the saved map has exactly two more areas.
#   button_keys.sh NAVAREO NAVAREO_CLI SAMPLE
set -euo pipefail
navareo=$1 cli=$2 sample=$3
source "$(dirname "$0")/x_session.sh"
start_on_sample_copy

click_at 302 83 # "add", which now has the focus
xdotool keydown space
pause_for_input 1.5 # long enough for the key to repeat
xdotool keyup space

save_and_confirm
quit_navareo

zones=$("$cli" zones "$work/town.cmp" | tr -d '\r')
added=$(grep -c '^new area,' <<<"$zones" || true)
[[ $added == 2 ]] || fail "a click and a held Space added $added areas instead of 2"
echo "PASS: a held Space clicked once"
