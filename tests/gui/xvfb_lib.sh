# Shared by the tests that run the desktop program on a virtual X server: the test's set-up and
# end, waiting for a condition, starting the server, and a keyboard test with a window of the
# test's own. A test sources this file and then calls begin_xvfb_test.

# Sets the test up: the program runs on the X server the test starts, whatever the caller's
# environment chose (the X11 platform: offscreen would have no tray and no global key, and a
# Wayland session would steer Qt to its compositor; no scale that would change the window's
# size); a scratch folder $work; and, when the test ends however it ends, the processes whose
# pid variables are named stopped in the order given (with $stop_signal, TERM unless set) and
# $work removed.
#   begin_xvfb_test NAME PID_VARIABLE...
begin_xvfb_test() {
  unset WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
  export QT_QPA_PLATFORM=xcb
  work=$(mktemp -d "${TMPDIR:-/tmp}/brevan-$1-XXXXXX")
  shift
  stopped_at_end="$*"
  for name in "$@"; do eval "$name=''"; done
  trap end_xvfb_test EXIT
}

end_xvfb_test() {
  for name in $stopped_at_end; do
    eval "pid=\${$name}"
    [ -z "$pid" ] || kill "-${stop_signal:-TERM}" "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}

# Ends the test as failed, with the program's last trace lines (and, when BREVAN_FAIL_SHOT names
# a file, a picture of the screen in it).
fail() {
  echo "FAIL: $*" >&2
  [ -z "${BREVAN_FAIL_SHOT:-}" ] || xwd -root -silent >"$BREVAN_FAIL_SHOT" 2>/dev/null || true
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

# Starts Xvfb on a free display, exports DISPLAY and sets xvfb_pid.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "${1:-1280x1024x24}" -nolisten tcp 3>"$work/display" \
    2>"$work/xvfb.log" &
  xvfb_pid=$!
  wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
  DISPLAY=":$(cat "$work/display")"
  export DISPLAY
}

# Whether another program, holding the keyboard focus, receives Escape: an xev window of the
# test's own is focused, "a Escape b" typed, and the keys it received read from its output.
escape_reaches_other_programs() {
  : >"$work/xev.log"
  stdbuf -oL xev -event keyboard -name brevan-test-xev >"$work/xev.log" 2>&1 &
  xev_pid=$!
  xev_up() { xdotool search --onlyvisible --name '^brevan-test-xev$' >/dev/null 2>&1; }
  wait_for 10 xev_up || { kill "$xev_pid"; fail "xev did not come up"; }
  xev_window=$(xdotool search --onlyvisible --name '^brevan-test-xev$' | head -n 1)
  xdotool windowfocus --sync "$xev_window"
  xdotool key a Escape b
  saw_b() { grep -q 'keysym 0x62, b)' "$work/xev.log"; }
  wait_for 10 saw_b || { kill "$xev_pid"; fail "xev did not receive the keys typed"; }
  kill "$xev_pid" 2>/dev/null || true
  wait "$xev_pid" 2>/dev/null || true
  xev_pid=""
  grep -q 'keysym 0xff1b, Escape)' "$work/xev.log"
}
