#!/usr/bin/env bash
# The program under Wayland: a headless weston with its desktop shell, and the
# main window in it through Qt's Wayland platform (wayland_driver.cpp: start,
# an edit, Ctrl+M to the map window and back, a save with its message box, a
# clean exit). Then the file must hold the new area.
#
# What a headless weston cannot show: real keys and pointer movements (it
# takes no input from outside, so the driver delivers them through Qt), how
# the windows look, and whether Ctrl+M brings the main window forward: weston
# 10 offers no xdg-activation, so the driver only reports what happened.
#   wayland_session.sh WAYLAND_DRIVER NAVAREO_CLI SAMPLE
set -euo pipefail
driver=$(realpath "$1") cli=$(realpath "$2") sample=$3

work=$(mktemp -d)
weston_pid=""
cleanup() {
  [[ -n $weston_pid ]] && kill "$weston_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [[ -f $work/weston.log ]] && tail -n 20 "$work/weston.log"
  exit 1
}

# A missing piece skips the session (77), except where every test must run
# (NAVAREO_NO_SKIP=1: make test and CI), where it fails.
plugin=$(find /usr/lib/*/qt6/plugins/platforms /usr/lib/qt6/plugins/platforms -name 'libqwayland-generic.so' \
  2>/dev/null | head -n 1 || true)
for missing in "$(command -v weston >/dev/null || echo weston)" "$([[ -n $plugin ]] || echo qt6-wayland)"; do
  [[ -z $missing ]] && continue
  [[ ${NAVAREO_NO_SKIP:-} == 1 ]] && fail "$missing is not installed (scripts/install-deps installs it)"
  echo "SKIP: $missing is not installed"
  exit 77
done

# The compositor's private runtime folder; CI runs as root without one.
export XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache" ASAN_OPTIONS=detect_leaks=0
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
socket=navareo-e2e
weston --backend=headless-backend.so --no-config --idle-time=0 --socket="$socket" \
  --width=1024 --height=768 >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
  [[ -S $XDG_RUNTIME_DIR/$socket ]] && break
  kill -0 "$weston_pid" 2>/dev/null || fail "weston ended early"
  sleep 0.1
done
[[ -S $XDG_RUNTIME_DIR/$socket ]] || fail "weston did not start"

cp "$sample" "$work/town.cmp"
status=0
WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland "$driver" "$work/town.cmp" >"$work/driver.log" 2>&1 || status=$?
cat "$work/driver.log"
[[ $status == 0 ]] || fail "the session under weston failed (exit status $status)"
kill -0 "$weston_pid" 2>/dev/null || fail "weston did not outlive the session"

"$cli" zones "$work/town.cmp" | tr -d '\r' | grep -qx 'new area,10,20,30,5,0' ||
  fail "the saved map lacks the new area"
echo "PASS: started, edited, saved and closed under Wayland (headless weston)"
