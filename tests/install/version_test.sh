#!/bin/sh
# Every program of ours answers --version as tools do: three lines on standard output (the
# release, the build, the system backend), nothing on standard error, status 0, and no display
# or device needed.
# Usage: version_test.sh BIN_DIR RELEASE
set -u
bin=$1
release=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0
programs="brevan-inside-cli brevan-inside-query brevan-trace-viewer"
# The desktop program where the Qt build made it; it must answer without a display.
[ -x "$bin/brevan-inside" ] && programs="$programs brevan-inside"
for program in $programs; do
  env -u DISPLAY -u WAYLAND_DISPLAY "$bin/$program" --version >"$scratch/out" 2>"$scratch/err"
  status=$?
  [ $status -eq 0 ] || { echo "$program --version: status $status"; fail=1; }
  [ -s "$scratch/err" ] && { echo "$program --version wrote on standard error:"; cat "$scratch/err"; fail=1; }
  [ "$(wc -l <"$scratch/out")" -eq 3 ] || { echo "$program --version: not three lines:"; cat "$scratch/out"; fail=1; }
  sed -n 1p "$scratch/out" | grep -q "^$program $release (file version " ||
    { echo "$program --version: first line is not the name and release $release"; fail=1; }
  sed -n 2p "$scratch/out" | grep -q '^build: .*, ' || { echo "$program --version: no build line"; fail=1; }
  sed -n 3p "$scratch/out" | grep -q '^backend: Linux SG_IO' ||
    { echo "$program --version: no backend line"; fail=1; }
done
[ $fail -eq 0 ] && echo "every program answers --version: $programs"
exit $fail
