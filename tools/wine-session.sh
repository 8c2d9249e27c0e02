#!/bin/sh
# Runs a command with one Wine session for the Windows build in FOLDER: a private prefix in
# FOLDER/wineprefix (made on first use), one wineserver for every program the command starts,
# stopped again at the end whatever the command's outcome.
# usage: tools/wine-session.sh FOLDER COMMAND [ARG...]
set -eu
folder=$1
shift
WINEPREFIX="$(cd "$folder" && pwd)/wineprefix"
WINEDEBUG=-all
# No .NET or browser engine: the tests need neither, and asking for them stalls the first start.
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
# No display: Wine's windows are never shown, and its tools need no X server.
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
# The first program of a session starts Wine's own services, which stay for the session and
# keep the standard streams they were given: they are started here, with none of the caller's,
# so that no test's output pipe is held open after the test has ended.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i </dev/null >/dev/null 2>&1
  # Windows without a display: the programs' hidden windows (device changes, trace) still work.
  # Wine's services read the setting when they start, so they start again after it.
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
  wineserver -k
  wineserver -p
fi
wineboot </dev/null >/dev/null 2>&1
"$@"
