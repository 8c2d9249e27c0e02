#!/bin/sh
# The desktop program under a virtual X server, driven from the keyboard as a technician would:
# the console connects to the slow simulated reader, reads its capacity and starts the
# whole-card fill; then the program is ended while the fill runs, once with "Exit" and once with
# SIGTERM. Each time the fill must end between chunks (the trace says "stopped"), the worker
# must close its drive and the process must be gone within seconds with status 0.
#   xvfb_console_close.sh PROGRAM
set -eu
program=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb_lib.sh"
stop_signal=KILL
begin_xvfb_test console app_pid xvfb_pid

keys() {
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.15
  done
}

# One key, N times.
repeat() {
  n=$1 key=$2
  while [ "$n" -gt 0 ]; do keys "$key"; n=$((n - 1)); done
}

traced() { grep -q "$1" "$work/app.log"; }

start_xvfb 1600x1200x24

# A program in a folder named ZIDI runs where it is, without a temporary copy.
mkdir -p "$work/ZIDI" "$work/start"
cp "$program" "$work/ZIDI/brevan-inside"

# Starts the program on the slow card and brings the console to a running whole-card fill.
start_fill() {
  : >"$work/app.log"
  (cd "$work/start" && TMPDIR=$work BREVAN_INSTANCE_NAME="brevan-console-$$" \
    BREVAN_TRACE_SOCKET="brevan-console-trace-$$" \
    exec "$work/ZIDI/brevan-inside" --engineering --sim slow --trace >"$work/app.log" 2>&1) &
  app_pid=$!
  main_up() { xdotool search --onlyvisible --name '^Brevan_Inside_D020$' >/dev/null 2>&1; }
  wait_for 30 main_up || fail "no engineering window"
  # The first detection has shown its verdict: nothing takes the focus after this.
  wait_for 30 traced 'Result window:' || fail "no first detection"
  sleep 1
  window=$(xdotool search --onlyvisible --name '^Brevan_Inside_D020$' | head -n 1)
  xdotool windowfocus --sync "$window"
  sleep 1
  # The console's tab ("Other") and its first controls by mouse, where they are drawn on a
  # 1600x1200 screen with the window at the top left; from "Connect" on, the keyboard.
  click_at() {
    xdotool mousemove "$1" "$2"
    sleep 0.3
    xdotool click 1
    sleep 0.5
  }
  click_at 122 208 # "Other"
  click_at 142 275 # "Normal Reader"
  click_at 74 275  # "Scan Devcie"
  sleep 2
  click_at 193 311 # "Connect"
  wait_for 10 traced 'Console worker: drive open' || fail "the console did not connect"
  sleep 1
  # Fifteen steps on is "Execute", with "Read Capacity" chosen.
  repeat 15 Tab
  keys space
  wait_for 10 traced 'Console job: Read Capacity 0x25 ended$' || fail "no Read Capacity job"
  sleep 1
  # Execute was disabled while the job ran, so the focus went on to "Stop": nine steps back is
  # the preset list, six down is "W_R_C Test", and eight steps on is "Execute" again.
  repeat 9 shift+Tab
  repeat 6 Down
  repeat 8 Tab
  keys space
  wait_for 10 traced 'Console job: W_R_C Test started' || fail "the fill did not start"
  sleep 2
  if traced 'Console job: W_R_C Test ended'; then fail "the fill ended by itself"; fi
  return 0
}

# The process has ended within $1 seconds; its status is then in $status.
ends_within() {
  gone() { ! kill -0 "$app_pid" 2>/dev/null; }
  wait_for "$1" gone || return 1
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
  return 0
}

check_end() {
  how=$1
  ends_within 10 || fail "$how: the program still runs 10 s later (the fill goes on unseen)"
  [ "$status" -eq 0 ] || fail "$how: the program ended with status $status"
  traced 'Console job: W_R_C Test ended: stopped' || fail "$how: the fill was not stopped"
  # The worker's drive is closed after the fill stopped.
  sed -n '/Console job: W_R_C Test ended/,$p' "$work/app.log" |
    grep -q 'Console worker: drive closed' || fail "$how: the console's drive was not closed"
  echo "$how during the fill: the fill stopped, the drive was closed, the program ended"
}

# "Exit" on the main window (its mnemonic, Alt+X).
start_fill
keys alt+x
check_end "Exit"

start_fill
kill -TERM "$app_pid"
check_end "SIGTERM"
