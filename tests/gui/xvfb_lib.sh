# Shared by the tests that run the desktop program on a virtual X server: waiting for a condition,
# starting the server, and a keyboard test with a window of the test's own.
# The caller sets $work (a scratch folder) before it sources this file and defines fail().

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
