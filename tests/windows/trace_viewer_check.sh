#!/bin/sh
# The trace viewer's Windows form receives the front end's trace lines under Wine.
# usage: tests/windows/trace_viewer_check.sh BIN_FOLDER   (inside a Wine session)
set -u
bin=$1
out=$(mktemp "${TMPDIR:-/tmp}/brevan-viewer-XXXXXX")
err=$(mktemp "${TMPDIR:-/tmp}/brevan-viewer-XXXXXX")
trap 'rm -f "$out" "$err"' EXIT
wine "$bin/brevan-trace-viewer.exe" >"$out" 2>"$err" &
viewer=$!
# The viewer's window must exist before the lines are sent: wait until it says it listens.
for _ in $(seq 100); do
  grep -q listening "$err" && break
  sleep 0.1
done
wine "$bin/brevan-inside-cli.exe" --sim brevan detect >/dev/null 2>&1
sleep 1
kill "$viewer" 2>/dev/null
wait "$viewer" 2>/dev/null
# A line the device layer traces on every successful open.
if tr -d '\r' <"$out" | grep -q '  sim:sim0 :: Open Drive success\.$'; then
  echo "trace viewer: $(grep -c . "$out") lines received"
else
  echo "trace viewer: no trace line arrived"
  cat "$out"
  exit 1
fi
