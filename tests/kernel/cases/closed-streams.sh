# Programs started with standard input, output or error closed, on a real kernel: the stick they
# open never takes the closed stream's number, so nothing they print reaches it. Each run is told
# to print (trace lines, a console's lines, the helper's refusal) to the stream it has closed.
# The guest reads the first blocks back through the page cache, where a write lands first, and
# closed-streams.host checks the stick's image once the guest has ended.
# stick: 64 -
# timeout: 300
. /lib/brevan-test/guest-lib.sh
require_cli
HELPER=/usr/bin/brevan-inside-query
[ -x "$HELPER" ] || die "the query helper is not in the initramfs"
wait_for_disks 1
stick=$(disk_with_sectors 131072)

# with_closed STREAM PROGRAM ARGS...: runs it with that descriptor (0, 1 or 2) closed and a time
# bound; sets RC, and OUT/ERR for the streams left open.
with_closed() {
  stream=$1
  shift
  echo "\$ $* (descriptor $stream closed)"
  : >/tmp/closed.out
  : >/tmp/closed.err
  case $stream in
    0) timeout 90 "$@" <&- >/tmp/closed.out 2>/tmp/closed.err ;;
    1) timeout 90 "$@" >&- 2>/tmp/closed.err ;;
    2) timeout 90 "$@" 2>&- >/tmp/closed.out ;;
  esac
  RC=$?
  OUT=$(cat /tmp/closed.out)
  ERR=$(cat /tmp/closed.err)
  echo "(exit status $RC)"
}

# The bytes that are not zero in the stick's first 64 blocks, read through the page cache.
written() { dd if="/dev/$stick" bs=512 count=64 2>/dev/null | tr -d '\000' | wc -c; }
expect_eq "the stick starts blank" "$(written)" 0

with_closed 2 "$CLI" --trace capacity "$stick"
expect_rc "capacity with its trace lines on a closed standard error" 0
expect_match "the capacity still on standard output" "$OUT" "^lastLba +131071$"
with_closed 1 "$CLI" --trace read "$stick" 0 1 --no-dump
expect_rc "a console read with standard output closed" 0
expect_match "its trace still on standard error" "$ERR" "Open Drive success"
with_closed 0 "$CLI" --trace detect "$stick"
expect_match "a detect with standard input closed traced as usual" "$ERR" "Open Drive success"
with_closed 1 "$CLI" --json detect "$stick"
with_closed 2 "$CLI" --trace raw "$stick" 12 0 0 0 24 0 --in 36
expect_rc "an INQUIRY with standard error closed" 0
# The stick does not know the vendor query: the helper's refusal goes to standard error.
with_closed 2 "$HELPER" "$stick"
expect_rc "the helper, standard error closed" 1
with_closed 1 "$HELPER" "$stick"
expect_match "the helper, standard output closed, still says why on standard error" "$ERR" \
  "^brevan-inside-query: $stick: "

# Whatever was written goes to the stick's image before the host looks at it.
sync
echo "@@streams-run@@"
expect_eq "nothing printed reached the stick" "$(written)" 0
dd if="/dev/$stick" bs=512 count=64 2>/dev/null | tr -c '[:print:]\n' '.' | tr -s '.\n' | head -c 300
finish
