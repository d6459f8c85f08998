#!/usr/bin/env bash
# A display that cannot be reached: one line on standard error and exit
# status 1, never Qt's abort (status 134, a core dump).
#   display.sh NAVAREO
set -uo pipefail
navareo=$1
d=199
while [[ -e /tmp/.X11-unix/X$d || -e /tmp/.X$d-lock ]]; do d=$((d + 1)); done
out=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$d" ASAN_OPTIONS=detect_leaks=0 "$navareo" 2>&1)
status=$?
if [[ $status != 1 || $out != "navareo: cannot open display :$d" ]]; then
  echo "FAIL: status $status, output:"
  echo "$out"
  exit 1
fi
echo "PASS: $out"
