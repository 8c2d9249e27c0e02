#!/bin/sh
# The Windows front end under Wine answers as the Linux one does on the simulated reader: the
# same standard output, exit status and written files for detect, tag, raw and the console
# commands, and the same verdict changes (times aside) for the demo's watch.
# usage: tests/windows/compare-with-linux.sh LINUX_CLI WINDOWS_CLI_EXE   (inside a Wine session)
set -u
linux=$(realpath "$1")
windows=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/brevan-wine-XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
# The scratch folder as Windows programs under Wine see it (drive Z: is the root).
windowsFolder="Z:$(printf '%s' "$work" | tr / '\\')"

# Replaces every occurrence of the folder $1 by "./".
unfold() {
  # Through the environment: awk -v would read the backslashes of a Windows path as escapes.
  FOLDER="$1" awk '{ p = ENVIRON["FOLDER"]
    while ((i = index($0, p)) > 0) $0 = substr($0, 1, i - 1) "./" substr($0, i + length(p))
    print }'
}

# Runs one command line with both programs, each in a folder of its own, and compares.
same() {
  rm -rf "$work/l" "$work/w"
  mkdir -p "$work/l" "$work/w"
  (cd "$work/l" && "$linux" "$@" >out 2>err; echo $? >status)
  (cd "$work/w" && wine "$windows" "$@" >out 2>err; echo $? >status)
  # Wine's console ends lines with CR LF, and each side names its files in its own way.
  tr -d '\r' <"$work/w/out" | unfold "$windowsFolder\\w\\" >"$work/w/out.txt"
  unfold "$work/l/" <"$work/l/out" >"$work/l/out.txt"
  rm "$work/l/out" "$work/w/out"
  rm -f "$work/l/err" "$work/w/err"
  if diff -r "$work/l" "$work/w" >"$work/diff"; then
    echo "same: $*"
  else
    echo "DIFFERENT: $*"
    cat "$work/diff"
    failed=1
  fi
}

# The demo takes 34 seconds: both run at once, and the verdict changes are compared without
# their times.
(cd "$work" && "$linux" --sim demo watch --for 34 >watch-linux.txt 2>/dev/null) &
watcher=$!
wine "$windows" --sim demo watch --for 34 2>/dev/null | tr -d '\r' >"$work/watch-windows.txt"
wait "$watcher"

same --sim brevan detect
same --sim qj detect sim0
same --sim plain detect sim0
same --sim empty detect
same --sim timeout detect sim0
same --sim vanish --json detect sim0
same --sim brevan list
same --sim brevan tag sim0
same --sim qj --json tag sim0
same --sim brevan inquiry sim0
same --sim brevan raw sim0 12 00 00 00 24 00 --in 36
same --sim brevan raw sim0 --preset read-capacity --in 8
same --sim brevan read sim0 0x10 4
same --sim tiny write sim0 0 8
same --sim brevan sense sim0
same --sim mounted write sim0 0 1
same --sim brevan --sim-fault timeout@3 detect sim0

strip_times() { sed 's/^[^ ]*  //' "$1"; }
if [ "$(strip_times "$work/watch-linux.txt")" = "$(strip_times "$work/watch-windows.txt")" ] &&
   [ -s "$work/watch-linux.txt" ]; then
  echo "same: --sim demo watch --for 34 ($(wc -l <"$work/watch-linux.txt") changes)"
else
  echo "DIFFERENT: --sim demo watch --for 34"
  diff "$work/watch-linux.txt" "$work/watch-windows.txt"
  failed=1
fi
exit $failed
