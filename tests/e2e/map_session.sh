# Steps shared by the sessions that work in the map window under a window
# manager. Source it after x_session.sh; $map is the map window's id and VY
# how far below its top the map view begins.

# wait_title PATTERN: the id of the first visible window whose title matches.
wait_title() {
  local w=""
  for _ in $(seq 200); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) && [[ -n $w ]] && break
    [[ -n $app ]] && ! kill -0 "$app" 2>/dev/null && fail "navareo ended early"
    sleep 0.1
  done
  [[ -n $w ]] || fail "no window titled $1"
  echo "$w"
}
# focus_window WINDOW: activates it and waits until it has the keyboard focus.
focus_window() {
  xdotool windowactivate --sync "$1" 2>/dev/null || true
  for _ in $(seq 100); do [[ $(xdotool getwindowfocus) == "$1" ]] && return 0; sleep 0.1; done
  fail "window $1 did not get the focus"
}
# focus_map: the map window active and holding the keyboard.
focus_map() { focus_window "$map"; }
# settled FILE: a screenshot of the map window once it has stopped changing.
settled() {
  import -window "$map" "$work/a.png"
  for _ in $(seq 50); do
    import -window "$map" "$work/b.png"
    if cmp -s "$work/a.png" "$work/b.png"; then mv "$work/b.png" "$1"; return 0; fi
    mv "$work/b.png" "$work/a.png"
  done
  fail "the map window did not settle"
}
# Pointer positions relative to the window itself: a window manager's frame
# makes the geometry it reports differ from where the client area lies.
view_at() { xdotool mousemove --window "$map" --sync "$1" $((VY + $2)); }
# At 4x with the map's corner in the view's corner, block (x, y) is pixels 4x .. 4x + 3.
block() { view_at $((4 * $1 + 2)) $((4 * $2 + 2)); }
# map_at_4x: the map window at 4x with the map's corner in the view's
# corner, VY measured. At 1x the view's corner shows no map, which tells where
# the view begins; the wheel then keeps the point under the pointer still
# (1x -> 2x -> 3x -> 4x).
map_at_4x() {
  VY=0
  xdotool key ctrl+minus ctrl+minus ctrl+minus
  settled "$work/1x.png"
  VY=$(map_top "$map" "$work/1x.png")
  xdotool key ctrl+0
  view_at 0 0
  for _ in 1 2 3; do xdotool click 4; done
  xdotool click 5
  settled "$work/4x.png"
}
