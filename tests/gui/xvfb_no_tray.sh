#!/bin/sh
# The desktop program on a desktop with a window manager but no notification area, and an empty
# reader: the main window stays minimised in the task bar and the trace says why; Escape stays
# with the program that has the focus, as no verdict is shown; a second start ends with the
# "running" line and brings the window up.
#   xvfb_no_tray.sh PROGRAM
set -eu
program=$1
here=$(dirname "$0")
. "$here/xvfb_lib.sh"
begin_xvfb_test notray xev_pid app_pid wm_pid xvfb_pid
start_xvfb

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 20 wm_up || fail "openbox did not come up"

# A program in a folder named ZIDI runs where it is, without a temporary copy.
mkdir -p "$work/ZIDI"
cp "$program" "$work/ZIDI/brevan-inside"
export TMPDIR="$work" BREVAN_INSTANCE_NAME="brevan-notray-$$" \
  BREVAN_TRACE_SOCKET="brevan-notray-trace-$$"
"$work/ZIDI/brevan-inside" --sim empty --trace >"$work/app.log" 2>&1 &
app_pid=$!

said_why() { grep -q 'no system tray on this desktop' "$work/app.log"; }
wait_for 30 said_why || fail "the trace does not say that there is no tray"
# The main window, minimised (iconic) rather than gone.
window_in_state() {
  for w in $(xdotool search --name '^Brevan_Inside_D020$' 2>/dev/null); do
    if xprop -id "$w" WM_STATE 2>/dev/null | grep -q "window state: $1"; then
      echo "$w"
      return 0
    fi
  done
  return 1
}
minimised() { window_in_state Iconic >/dev/null; }
wait_for 10 minimised || fail "the main window is not minimised in the task bar"
window=$(window_in_state Iconic)
echo "main window minimised: $window"

# No verdict is shown: Escape belongs to the program that has the focus.
escape_reaches_other_programs || fail "Escape is taken from other programs while no verdict is shown"
echo "Escape reaches other programs"

# A second start finds the instance, asks it forward and ends.
status=0
"$work/ZIDI/brevan-inside" --sim empty --trace >"$work/second.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the second start ended with status $status"
grep -q 'Brevan Zezida Tool is Running.' "$work/second.log" ||
  fail "the second start did not find the running instance"
brought_up() {
  xprop -id "$window" WM_STATE 2>/dev/null | grep -q 'window state: Normal' &&
    xwininfo -id "$window" | grep -q 'IsViewable'
}
wait_for 10 brought_up || fail "the second start did not bring the main window up"
echo "a second start brought the main window up"
kill -0 "$app_pid" || fail "the instance ended"
