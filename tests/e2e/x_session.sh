# Shared steps of the end-to-end scripts: a private X server, the program in
# it, and pointer and key helpers in the window's client coordinates.
# Source it, then call start_x [SCREEN] and start_navareo ARGS...
# Every step fails the script with "FAIL: ..." on its own.

work=$(mktemp -d)
app="" xvfb="" win=""
cleanup() {
  [[ -n $app ]] && kill "$app" 2>/dev/null
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  [[ -f $work/app.log ]] && cat "$work/app.log"
  exit 1
}

# A missing tool skips the session (77), except where every test must run
# (NAVAREO_NO_SKIP=1: make test and CI), where it fails.
require_tools() {
  for tool in Xvfb xdotool "$@"; do
    command -v "$tool" >/dev/null && continue
    [[ ${NAVAREO_NO_SKIP:-} == 1 ]] && fail "$tool is not installed (scripts/install-deps installs it)"
    echo "SKIP: $tool is not installed"
    exit 77
  done
}

start_x() {
  # A display number drawn at random from a wide range, so that scripts
  # running side by side, or one starting while another's server shuts down
  # (which removes its lock and socket files), never meet on one number; a
  # number in use makes the server exit, and another is drawn. The server
  # writes the number once it takes connections. -noreset: by default the
  # server resets when its last client leaves, and a client that connects
  # during the reset (a window manager started just after a check with
  # xdotool) is refused.
  local d="" n
  for _ in $(seq 20); do
    n=$((1000 + RANDOM % 30000))
    : >"$work/display"
    Xvfb ":$n" -displayfd 3 -screen 0 "${1:-1024x768x24}" -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do
      d=$(head -n 1 "$work/display" 2>/dev/null || true)
      [[ -n $d ]] && break
      kill -0 "$xvfb" 2>/dev/null || break
      sleep 0.1
    done
    [[ -n $d ]] && break
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    xvfb=""
  done
  [[ -n $d ]] || fail "the X server did not start"
  export DISPLAY=":$d" XDG_CACHE_HOME="$work/cache" ASAN_OPTIONS=detect_leaks=0
  for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
  xdotool getmouselocation >/dev/null 2>&1 || fail "the X server did not start"
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
}

# openbox as the window manager, for sessions that need one (focus given on
# activation, frames, Alt+click taken for itself). It is up once it names its
# desktops; on a loaded machine that can take a while, so the wait ends early
# only if it has died.
wm=""
start_window_manager() {
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm=$!
  trap 'kill "$wm" 2>/dev/null || true; cleanup' EXIT
  for _ in $(seq 600); do
    xdotool get_num_desktops >/dev/null 2>&1 && return
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.1
  done
  xdotool get_num_desktops >/dev/null 2>&1 || fail "the window manager did not start: $(cat "$work/openbox.log")"
}

# The titles of the main window ("Navareo", "town.cmp — Navareo", with an
# asterisk after the name while there are unsaved changes) and of its boxes
# ("Navareo"), and of the map window ("town.cmp* — Navareo — map").
main_title='^([^—]+ — )?Navareo$'
map_title='^([^—]+ — )?Navareo — map$'
# map_top WINDOW FILE: how far below the top of the map window's client area
# the map's view begins (under its menu bar), from a screenshot FILE of it
# taken while the view's top-left corner shows no map: the first row of the
# view's background colour (#303030) in the view's left columns, less the
# view's frame (its first such column).
map_top() {
  local top left
  top=$(convert "$2" -crop 1x300+8+0 +repage txt:- | awk -F'[,:]' '/#303030/ {print $2; exit}')
  left=$(convert "$2" -crop 40x1+0+$((top + 4)) +repage txt:- | awk -F'[,:]' '/#303030/ {print $1; exit}')
  [[ -n $top && -n $left ]] || fail "no map view in the map window"
  echo $((top - left))
}

# Number of visible top-level windows with the main window's title (the window and its boxes).
navareo_windows() { xdotool search --onlyvisible --name "$main_title" 2>/dev/null | wc -l; }

start_navareo() {
  "$navareo" "$@" >"$work/app.log" 2>&1 &
  app=$!
  for _ in $(seq 200); do
    win=$(xdotool search --onlyvisible --name "$main_title" 2>/dev/null | head -n 1) && [[ -n $win ]] && break
    kill -0 "$app" 2>/dev/null || fail "navareo ended early"
    sleep 0.1
  done
  [[ -n $win ]] || fail "no window"
  # Input sent from now on reaches the window and waits in its queue until a
  # map file given on the command line has been loaded.
  eval "$(xdotool getwindowgeometry --shell "$win")" # X, Y of the client area
}

# A fresh X server and the program on a copy of the sample map, $work/town.cmp.
start_on_sample_copy() {
  require_tools
  start_x
  cp "$sample" "$work/town.cmp"
  start_navareo "$work/town.cmp"
}

# Input that is itself a matter of time (a key held down, two clicks that must
# not make a double click, the table's slow second click) pauses here; every
# wait for a state polls for it instead.
pause_for_input() { sleep "$1"; }

# The pointer to (x, y) of the window's client area.
at() { xdotool mousemove --sync $((X + $1)) $((Y + $2)); }
# A click, then a pause before the next input: the table's click handler runs
# after the click's own events, queued behind them.
click_at() { at "$1" "$2"; xdotool click 1; pause_for_input 0.3; }

# The table's rows start below its 19-pixel header, 17 pixels each.
row_y() { echo $((117 + 1 + 19 + 17 * $1 + 8)); }
click_row() { click_at 60 "$(row_y "$1")"; }

# Number of visible windows of the program (the window, its boxes and dialogs).
app_windows() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | wc -l; }
# The program's dialogs and boxes take the keyboard focus when they come up
# (there is no window manager to give it): a key is sent only once one has it.
# focus_is_on IDS: the focus is on one of the windows IDS (one a line); it is
# then $box.
box=""
focus_is_on() {
  local f
  f=$(xdotool getwindowfocus 2>/dev/null) || return 1
  grep -qx "$f" <<<"$1" || return 1
  box=$f
}
# Waits until the program shows a second window (a dialog) with the focus.
wait_for_dialog() {
  local w
  for _ in $(seq 200); do
    w=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -vx "$win" || true)
    [[ -n $w ]] && focus_is_on "$w" && return 0
    sleep 0.1
  done
  fail "no dialog: $1"
}

# Waits until a message box is up (a window titled "Navareo" other than the
# main window $win) with the focus. A main window showing a file has its name
# in the title and is never taken for a box, even when it has the focus.
wait_for_box() {
  local w
  for _ in $(seq 200); do
    w=$(xdotool search --onlyvisible --name '^Navareo$' 2>/dev/null | grep -vx "${win:-none}" || true)
    [[ -n $w ]] && focus_is_on "$w" && return 0
    sleep 0.1
  done
  fail "no message box: $1"
}
# Waits until the box or dialog that had the focus has gone.
wait_for_no_box() {
  for _ in $(seq 200); do
    xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -qx "$box" || return 0
    sleep 0.1
  done
  fail "a box stayed open: $1"
}
# Closes the message box with Enter.
confirm_box() { wait_for_box "$1"; xdotool key Return; wait_for_no_box "$1"; }

# The text of the fxt_ field replaced by $1, applied to the selected row with Enter.
apply_fxt() {
  click_at 267 83
  xdotool key ctrl+a
  xdotool type --delay 50 "$1"
  xdotool key Return
}

save_and_confirm() {
  click_at 140 21
  confirm_box "after save"
}

quit_navareo() {
  # Without a window manager the keyboard focus follows clicks: click the label, then quit.
  click_at 400 21
  xdotool key ctrl+q
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && fail "the window did not close"
  wait "$app" 2>/dev/null || true
  app=""
}

# Compares navareo-cli zones of $1 with the expected CSV lines in $2 (without "\r").
expect_zones() {
  local actual expected
  actual=$("$cli" zones "$1" | tr -d '\r')
  expected=$2
  if [[ $actual != "$expected" ]]; then
    diff <(echo "$expected") <(echo "$actual") || true
    fail "$3"
  fi
}
