#!/usr/bin/env bash
# A map file whose name is not UTF-8 (an older map named in an 8-bit code
# page), given on the command line in a real X server: it opens, and a save
# writes into that very file.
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
echo "PASS: a map named in an 8-bit code page opened and saved"
