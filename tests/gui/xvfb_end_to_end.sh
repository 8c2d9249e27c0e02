#!/bin/sh
# End to end on a virtual X server with a tray host: the desktop program on the simulated
# Brevan card puts its icon in the tray, shows the Brevan verdict, hides it on Escape (which it
# then lets go, for other programs to have again) and ends from the tray menu's "Exit".
#   xvfb_end_to_end.sh PROGRAM
set -eu
program=$1
here=$(dirname "$0")
. "$here/xvfb_lib.sh"
begin_xvfb_test e2e xev_pid app_pid tray_pid xvfb_pid
start_xvfb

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
# With the verdict gone the key is let go: the program that has the focus gets it again.
escape_reaches_other_programs || fail "Escape still taken from other programs after the verdict hid"
echo "Escape reaches other programs again"

# A left click on the icon shows the last verdict again; Escape hides it again.
eval "$(xdotool getwindowgeometry --shell "$(icon_window)")"
xdotool mousemove $((X + 5)) $((Y + 5)) click 1
verdict_shown() { xdotool search --onlyvisible --name '^Information$' >/dev/null 2>&1; }
wait_for 10 verdict_shown || fail "a left click on the icon did not show the last verdict"
xdotool key Escape
wait_for 10 verdict_gone || fail "Escape did not hide the verdict shown again"
echo "a left click showed the last verdict"

# The tray menu: right-click the icon; its items are "Engineering view" and "Exit".
xdotool mousemove $((X + 5)) $((Y + 5)) click 3
# The menu is a top-level window of ours a few items high, away from the corner the icon sits in.
menu_window() {
  for w in $(xwininfo -root -tree |
    awk '/"Brevan_Inside_D020": \("brevan-inside"/ && /x[0-9][0-9]\+/ && !/\+0\+0 / {print $1}'); do
    xwininfo -id "$w" | grep -q 'IsViewable' && { echo "$w"; return; }
  done
}
menu_up() { [ -n "$(menu_window)" ]; }
wait_for 10 menu_up || fail "the tray menu did not open"
xdotool key Down Down Return
ended() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for 20 ended || fail "Exit did not end the program"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "Exit ended the program"
