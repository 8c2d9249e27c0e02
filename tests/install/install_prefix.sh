#!/bin/sh
# Installs the build tree into a scratch prefix as a user would (cmake --install --prefix) and
# checks that everything lands under that prefix, that both programs are there, and that the
# installed headless program runs from there.
# Usage: install_prefix.sh BUILD_DIR
set -eu
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log"

fail=0
# The manifest lists every file the install wrote.
while IFS= read -r file; do
  case $file in
    "$prefix"/*) ;;
    *) echo "installed outside the prefix: $file"; fail=1 ;;
  esac
done <"$build/install_manifest.txt"

for expected in bin/brevan-inside-cli bin/brevan-inside-query bin/brevan-trace-viewer \
                lib/udev/rules.d/70-brevan-inside.rules; do
  [ -e "$prefix/$expected" ] || { echo "missing: $expected"; fail=1; }
done
# The desktop program and its menu entry come with the Qt build.
if [ -e "$build/bin/brevan-inside" ]; then
  autostart=etc/xdg/autostart/brevan-inside.desktop
  for expected in bin/brevan-inside share/applications/brevan-inside.desktop \
                  share/metainfo/com.brevan.Inside.metainfo.xml \
                  share/icons/hicolor/scalable/apps/brevan-inside.svg $autostart; do
    [ -e "$prefix/$expected" ] || { echo "missing: $expected"; fail=1; }
  done
  if command -v desktop-file-validate >/dev/null; then
    for entry in share/applications/brevan-inside.desktop $autostart; do
      desktop-file-validate --no-hints "$prefix/$entry" || fail=1
    done
  fi
  grep -qx 'X-GNOME-Autostart-enabled=true' "$prefix/$autostart" ||
    { echo "the autostart entry does not ask to be started"; fail=1; }
  if command -v appstreamcli >/dev/null; then
    # The whole tree: the metainfo named after its id, the menu entry it launches, the icon.
    appstreamcli validate-tree --no-net "$prefix" >"$scratch/appstream.log" 2>&1 ||
      { echo "the installed tree does not validate:"; cat "$scratch/appstream.log"; fail=1; }
  fi
fi

"$prefix/bin/brevan-inside-cli" --help >/dev/null || { echo "installed CLI: --help failed"; fail=1; }
"$prefix/bin/brevan-inside-cli" sims | grep -q '^brevan ' || { echo "installed CLI: sims failed"; fail=1; }
"$prefix/bin/brevan-inside-query" --help | grep -q 'hex digits' ||
  { echo "installed query helper: --help failed"; fail=1; }

[ $fail -eq 0 ] && echo "installed under $prefix only"
exit $fail
