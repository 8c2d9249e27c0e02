#!/bin/sh
# Builds the Debian packages, unpacks them into a scratch root as dpkg would, and checks them:
# the file list (everything under /usr), the installed headless program runs, the stripped desktop
# program still carries its embedded files, and lintian reports no errors and no program built
# without hardening.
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
  # Debian policy: a package of programs installs under /usr (and /etc for configuration: the
  # autostart entry, a conffile).
  dpkg-deb -c "$deb" | awk '{print $6}' |
    grep -v -e '^\./usr/' -e '^\./$' -e '^\./usr/$' -e '^\./etc/$' -e '^\./etc/xdg/$' \
      -e '^\./etc/xdg/autostart/$' -e '^\./etc/xdg/autostart/brevan-inside\.desktop$' && {
    echo "$deb: files outside /usr"
    fail=1
  }
done
dpkg-deb -f "$cli_deb" Depends | grep -q -i qt && { echo "the headless package depends on Qt"; fail=1; }

"$root/usr/bin/brevan-inside-cli" --help >/dev/null || { echo "packaged CLI: --help failed"; fail=1; }
"$root/usr/bin/brevan-inside-cli" sims | grep -q '^brevan ' || { echo "packaged CLI: sims failed"; fail=1; }

# The reader query helper comes with the headless package, which depends on setcap's package and
# gives the helper CAP_SYS_RAWIO in its postinst; where that cannot be done the postinst says so
# and the installation still succeeds.
helper=$root/usr/bin/brevan-inside-query
[ -x "$helper" ] || { echo "the headless package has no query helper"; fail=1; }
"$helper" --help | grep -q 'hex digits' || { echo "packaged query helper: --help failed"; fail=1; }
dpkg-deb -f "$cli_deb" Depends | grep -q 'libcap2-bin' ||
  { echo "the headless package does not depend on libcap2-bin"; fail=1; }
# libudev is loaded at run time, where the shared-library scan does not see it.
dpkg-deb -f "$cli_deb" Depends | grep -q 'libudev1' ||
  { echo "the headless package does not depend on libudev1"; fail=1; }
control=$scratch/control
dpkg-deb -e "$cli_deb" "$control"
if [ ! -x "$control/postinst" ]; then
  echo "the headless package has no executable postinst"
  fail=1
else
  if [ "$(id -u)" -eq 0 ] && command -v getcap >/dev/null; then
    # DPKG_ROOT is how dpkg names an installation under another root.
    DPKG_ROOT=$root "$control/postinst" configure 2>"$scratch/postinst.err" ||
      { echo "postinst failed"; cat "$scratch/postinst.err"; fail=1; }
    # A file system without capabilities would have said so; this one keeps them.
    if [ ! -s "$scratch/postinst.err" ]; then
      [ "$(getcap "$helper" | awk '{print $2}')" = "cap_sys_rawio=ep" ] ||
        { echo "postinst did not give the helper exactly CAP_SYS_RAWIO"; getcap "$helper"; fail=1; }
    fi
  fi
  fakebin=$scratch/fakebin
  mkdir "$fakebin"
  printf '#!/bin/sh
echo "Operation not supported" >&2
exit 1
' >"$fakebin/setcap"
  chmod +x "$fakebin/setcap"
  PATH=$fakebin:$PATH DPKG_ROOT=$root "$control/postinst" configure 2>"$scratch/postinst.err" ||
    { echo "postinst fails the installation where setcap cannot work"; fail=1; }
  grep -q "could not give .*brevan-inside-query the capability CAP_SYS_RAWIO: Operation not supported" \
    "$scratch/postinst.err" || { echo "postinst does not say why"; cat "$scratch/postinst.err"; fail=1; }
fi

# The packaged desktop program is stripped; its start-up must still find the pass chime and
# restartHub it carries, and unpack them into its working folder.
if [ -e "$root/usr/bin/brevan-inside" ]; then
  # The desktop session starts it through the autostart entry the package installs.
  grep -qx 'X-GNOME-Autostart-enabled=true' "$root/etc/xdg/autostart/brevan-inside.desktop" ||
    { echo "the desktop package has no autostart entry"; fail=1; }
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
  # Every program hardened, as lintian's hardening tags see it (some of them are only notes, which
  # --fail-on would not catch).
  unhardened=$(lintian -I --tags hardening-no-bindnow,hardening-no-fortify-functions,hardening-no-pie,hardening-no-relro \
    "$build"/packages/*.deb 2>/dev/null | grep ': hardening-no-' || true)
  [ -z "$unhardened" ] || { echo "$unhardened"; echo "programs built without hardening"; fail=1; }
fi
[ $fail -eq 0 ] && echo "packages good"
exit $fail
