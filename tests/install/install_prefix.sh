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
  for expected in bin/brevan-inside share/applications/brevan-inside.desktop \
                  share/metainfo/brevan-inside.metainfo.xml \
                  share/icons/hicolor/scalable/apps/brevan-inside.svg; do
    [ -e "$prefix/$expected" ] || { echo "missing: $expected"; fail=1; }
  done
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate --no-hints "$prefix/share/applications/brevan-inside.desktop" || fail=1
  fi
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$prefix/share/metainfo/brevan-inside.metainfo.xml" >/dev/null ||
      { echo "metainfo does not validate"; fail=1; }
  fi
fi

"$prefix/bin/brevan-inside-cli" --help >/dev/null || { echo "installed CLI: --help failed"; fail=1; }
"$prefix/bin/brevan-inside-cli" sims | grep -q '^brevan ' || { echo "installed CLI: sims failed"; fail=1; }
"$prefix/bin/brevan-inside-query" --help | grep -q 'hex digits' ||
  { echo "installed query helper: --help failed"; fail=1; }

[ $fail -eq 0 ] && echo "installed under $prefix only"
exit $fail
