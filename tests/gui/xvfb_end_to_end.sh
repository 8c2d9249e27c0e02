#!/bin/sh
# End to end on a virtual X server with a tray host: the desktop program on the simulated
# Brevan card puts its icon in the tray, shows the Brevan verdict, hides it on Escape and ends
# from the tray menu's "Exit".
#   xvfb_end_to_end.sh PROGRAM
set -eu
program=$1
# The program runs on the X server started here, whatever the caller's environment chose: the
# X11 platform (offscreen would have no tray and no global key; a Wayland session would steer
# Qt to its compositor), and no scale that would change the window's size.
unset WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
export QT_QPA_PLATFORM=xcb
work=$(mktemp -d "${TMPDIR:-/tmp}/brevan-e2e-XXXXXX")
xvfb_pid="" tray_pid="" app_pid=""

cleanup() {
  for pid in $app_pid $tray_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- program trace (last lines)" >&2
  tail -n 25 "$work/app.log" >&2 || true
  exit 1
}

# Polls a condition every 0.2 s for up to $1 seconds.
wait_for() {
  limit=$(($1 * 5)); shift
  i=0
  while [ "$i" -lt "$limit" ]; do
    if "$@"; then return 0; fi
    sleep 0.2
    i=$((i + 1))
  done
  return 1
}

# The X server picks a free display and writes its number.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
DISPLAY=":$(cat "$work/display")"
export DISPLAY

trayer --edge top --align right --widthtype request --height 24 >"$work/trayer.log" 2>&1 &
tray_pid=$!
tray_up() { xwininfo -root -tree | grep -q '("panel" "trayer")'; }
wait_for 20 tray_up || fail "trayer did not come up"

# A program in a folder named ZIDI runs where it is, without a temporary copy.
mkdir -p "$work/ZIDI"
cp "$program" "$work/ZIDI/brevan-inside"
TMPDIR=$work BREVAN_INSTANCE_NAME="brevan-e2e-$$" BREVAN_TRACE_SOCKET="brevan-e2e-trace-$$" \
  "$work/ZIDI/brevan-inside" --sim brevan --trace >"$work/app.log" 2>&1 &
app_pid=$!

# The tray icon: a window of ours embedded in the tray host's panel.
icon_window() {
  xwininfo -root -tree | awk '/"Brevan_Inside_D020": \("brevan-inside"/ && /[0-9]+x[0-9]+\+0\+0 / && !/691x/ {print $1; exit}'
}
icon_up() { [ -n "$(icon_window)" ] && xwininfo -id "$(icon_window)" | grep -q 'IsViewable'; }
wait_for 30 icon_up || fail "no tray icon"
echo "tray icon up: $(icon_window)"

# The verdict: the result window, mapped at the size of the verdict pictures, showing Brevan.
verdict_up() {
  xdotool search --onlyvisible --name '^Information$' >/dev/null 2>&1 &&
    grep -q 'Result window: Brevan$' "$work/app.log"
}
wait_for 30 verdict_up || fail "no Brevan verdict window"
window=$(xdotool search --onlyvisible --name '^Information$' | head -n 1)
xwininfo -id "$window" | grep -q 'Width: 784' || fail "verdict window has the wrong size"
echo "verdict window up: $window"
# On X11 Escape is grabbed (start-up says so on the trace when not), and the footer offers it.
! grep -q 'Escape not grabbed' "$work/app.log" || fail "Escape was not grabbed on X11"

# Escape anywhere on the desktop hides it.
xdotool key Escape
verdict_gone() { ! xdotool search --onlyvisible --name '^Information$' >/dev/null 2>&1; }
wait_for 10 verdict_gone || fail "Escape did not hide the verdict window"
echo "Escape hid the verdict window"

# The tray menu: right-click the icon, then its single item, "Exit".
eval "$(xdotool getwindowgeometry --shell "$(icon_window)")"
xdotool mousemove $((X + 5)) $((Y + 5)) click 3
# The menu is a top-level window of ours one item high, away from the corner the icon sits in.
menu_window() {
  xwininfo -root -tree | awk '/"Brevan_Inside_D020": \("brevan-inside"/ && /x2[0-9]\+/ && !/\+0\+0 / {print $1; exit}'
}
menu_up() { [ -n "$(menu_window)" ] && xwininfo -id "$(menu_window)" | grep -q 'IsViewable'; }
wait_for 10 menu_up || fail "the tray menu did not open"
xdotool key Down Return
ended() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for 20 ended || fail "Exit did not end the program"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "Exit ended the program"
