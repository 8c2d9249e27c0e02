#!/bin/sh
# Builds the Debian packages, unpacks them into a scratch root as dpkg would, and checks them:
# the file list (everything under /usr), the installed headless program runs, the stripped desktop
# program still carries its embedded files, and lintian reports no errors.
# Usage: package_test.sh BUILD_DIR
set -eu
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

rm -rf "$build/packages"
(cd "$build" && cpack >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; exit 1; }
cli_deb=$(ls "$build"/packages/brevan-inside-cli_*.deb)
fail=0

root=$scratch/root
for deb in "$build"/packages/*.deb; do
  dpkg-deb -x "$deb" "$root"
  # Debian policy: a package of programs installs under /usr (and /etc for configuration).
  dpkg-deb -c "$deb" | awk '{print $6}' | grep -v -e '^\./usr/' -e '^\./$' -e '^\./usr/$' && {
    echo "$deb: files outside /usr"
    fail=1
  }
done
dpkg-deb -f "$cli_deb" Depends | grep -q -i qt && { echo "the headless package depends on Qt"; fail=1; }

"$root/usr/bin/brevan-inside-cli" --help >/dev/null || { echo "packaged CLI: --help failed"; fail=1; }
"$root/usr/bin/brevan-inside-cli" sims | grep -q '^brevan ' || { echo "packaged CLI: sims failed"; fail=1; }

# The packaged desktop program is stripped; its start-up must still find the pass chime and
# restartHub it carries, and unpack them into its working folder.
if [ -e "$root/usr/bin/brevan-inside" ]; then
  tmp=$scratch/tmp
  mkdir -m 0700 "$tmp"
  TMPDIR=$tmp QT_QPA_PLATFORM=offscreen BREVAN_INSTANCE_NAME="brevan-package-test-$$" \
    "$root/usr/bin/brevan-inside" --sim empty >"$scratch/desktop.log" 2>&1 &
  waited=0
  while [ $waited -lt 30 ] && ! { [ -s "$tmp/ZIDI/sys/pass.wav" ] && [ -x "$tmp/ZIDI/sys/restartHub" ]; }; do
    sleep 0.5
    waited=$((waited + 1))
  done
  [ -s "$tmp/ZIDI/sys/pass.wav" ] && [ -x "$tmp/ZIDI/sys/restartHub" ] ||
    { echo "packaged desktop program: embedded files not unpacked"; cat "$scratch/desktop.log"; fail=1; }
  pkill -TERM -f "$tmp/ZIDI/brevan-inside" 2>/dev/null || true
  kill "$!" 2>/dev/null || true
  wait 2>/dev/null || true
fi

if command -v lintian >/dev/null; then
  # Errors fail; warnings are shown.
  lintian --fail-on error "$build"/packages/*.deb || { echo "lintian reports errors"; fail=1; }
fi
[ $fail -eq 0 ] && echo "packages good"
exit $fail
