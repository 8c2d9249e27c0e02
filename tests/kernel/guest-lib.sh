# Helpers for guest scripts of the real-kernel tests (sourced; busybox sh).
# Checks print "ok - ..." or "not ok - ..."; finish exits 1 if any check failed.

checks_failed=0
CLI=/usr/bin/brevan-inside-cli

ok() { echo "ok - $1"; }
not_ok() {
  echo "not ok - $1"
  checks_failed=$((checks_failed + 1))
}

finish() {
  if [ "$checks_failed" -ne 0 ]; then
    echo "--- $checks_failed check(s) failed; kernel log tail:"
    dmesg | tail -n 30
    exit 1
  fi
  exit 0
}

# Stop the script early when a precondition is missing; later checks would only add noise.
die() {
  echo "not ok - $1"
  dmesg | tail -n 30
  exit 1
}

require_cli() {
  [ -x "$CLI" ] || die "the front end is not in the initramfs"
}

# wait_for_disks COUNT [SECONDS]: until COUNT sd disks with a medium are visible.
wait_for_disks() {
  want=$1
  left=$((${2:-20} * 10))
  while [ "$left" -gt 0 ]; do
    n=0
    for d in /sys/block/sd*; do
      [ -e "$d/size" ] && [ "$(cat "$d/size")" != 0 ] && n=$((n + 1))
    done
    [ "$n" -ge "$want" ] && return 0
    usleep 100000
    left=$((left - 1))
  done
  die "expected $want disk(s) with a medium, saw: $(ls /sys/block)"
}

# disk_with_sectors N: kernel name of the sd disk of N 512-byte sectors.
disk_with_sectors() {
  for d in /sys/block/sd*; do
    if [ "$(cat "$d/size")" = "$1" ]; then
      basename "$d"
      return 0
    fi
  done
  die "no disk of $1 sectors among: $(ls /sys/block)"
}

# disk_with_model TEXT: kernel name of the sd disk whose model starts with TEXT.
disk_with_model() {
  for d in /sys/block/sd*; do
    case "$(cat "$d/device/model" 2>/dev/null)" in
      "$1"*) basename "$d"; return 0 ;;
    esac
  done
  die "no disk with model $1 among: $(ls /sys/block)"
}

# capture SHOWN COMMAND...: runs COMMAND, showing it as SHOWN; sets OUT, ERR and RC and echoes
# them.
capture() {
  echo "\$ $1"
  shift
  "$@" >/tmp/capture.out 2>/tmp/capture.err
  RC=$?
  OUT=$(cat /tmp/capture.out)
  ERR=$(cat /tmp/capture.err)
  [ -z "$OUT" ] || echo "$OUT"
  [ -z "$ERR" ] || echo "$ERR" | sed 's/^/stderr: /'
  echo "(exit status $RC)"
}

# cli ARGS...: runs the front end with a time bound; sets OUT, ERR and RC and echoes them.
cli() {
  capture "brevan-inside-cli $*" timeout "${CLI_TIMEOUT:-90}" "$CLI" "$@"
}

# json_field KEY: the scalar value of KEY in OUT (strings without their quotes).
json_field() {
  printf '%s\n' "$OUT" | tr ',{}' '\n\n\n' |
    sed -n "s/^[[:space:]]*\"$1\"[[:space:]]*:[[:space:]]*//p" | head -n 1 |
    sed 's/[[:space:]]*$//; s/^"\(.*\)"$/\1/'
}

expect_eq() { # DESCRIPTION ACTUAL EXPECTED
  if [ "$2" = "$3" ]; then ok "$1"; else not_ok "$1: got '$2', want '$3'"; fi
}

expect_rc() { # DESCRIPTION EXPECTED
  expect_eq "$1 (exit status)" "$RC" "$2"
}

expect_contains() { # DESCRIPTION TEXT NEEDLE
  case "$2" in
    *"$3"*) ok "$1" ;;
    *) not_ok "$1: '$3' not found" ;;
  esac
}

expect_match() { # DESCRIPTION TEXT EXTENDED-REGEX (any line)
  if printf '%s\n' "$2" | grep -Eq -- "$3"; then ok "$1"; else not_ok "$1: no line matches /$3/"; fi
}

# sector_bytes DISK LBA COUNT: hex of the first COUNT bytes of a sector, read past the page cache.
sector_bytes() {
  dd if="/dev/$1" bs=512 skip="$2" count=1 iflag=direct 2>/dev/null | head -c "$3" | hexdump -v -e '/1 "%02x"'
}

# require_tool NAME...: stops the script when a program the case compares against is missing.
require_tool() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || die "$tool is not in the initramfs (package sg3-utils on the host)"
  done
}

# sg_blocks DISK LBA COUNT: COUNT sectors from LBA on standard output, read by sg_dd with its own
# READ commands (SG_IO on the block device, past the page cache): an independent reader of what
# the front end wrote.
sg_blocks() {
  sg_dd if="/dev/$1" blk_sgio=1 bs=512 skip="$2" count="$3" of=- 2>/dev/null
}

# sg_sector_bytes DISK LBA COUNT: as sector_bytes, read with sg_blocks.
sg_sector_bytes() {
  sg_blocks "$1" "$2" 1 | head -c "$3" | hexdump -v -e '/1 "%02x"'
}

# A `watch` run in the background: start_watch ARGS... starts it (JSON, trace on) with its output
# in WATCH_OUT and its trace in WATCH_ERR, and waits until it says where its device events come
# from; watch_line, line_field and stop_watch follow it.
WATCH_OUT=/tmp/watch.out
WATCH_ERR=/tmp/watch.err

show_watch() {
  echo "--- watch output"
  cat "$WATCH_OUT"
  echo "--- watch trace (stderr)"
  cat "$WATCH_ERR"
  echo "---"
}

start_watch() {
  # The watch's own bound only guards against a hang; the script stops it long before.
  timeout 200 "$CLI" --json --trace watch "$@" >"$WATCH_OUT" 2>"$WATCH_ERR" &
  watch_pid=$!
  left=100
  until grep -q '^trace: device events: ' "$WATCH_ERR" 2>/dev/null; do
    [ "$left" -gt 0 ] || { show_watch; die "the watch never said where its device events come from"; }
    kill -0 "$watch_pid" 2>/dev/null || { show_watch; die "the watch ended at start"; }
    usleep 100000
    left=$((left - 1))
  done
}

# watch_line AFTER REGEX SECONDS: waits for a line of the watch's output past line AFTER that
# matches REGEX and sets LINE to its number; stops the script if the watch ends or the time
# runs out first.
watch_line() {
  left=$(($3 * 10))
  while [ "$left" -gt 0 ]; do
    LINE=$(awk -v after="$1" -v re="$2" 'NR > after && $0 ~ re { print NR; exit }' "$WATCH_OUT")
    [ -z "$LINE" ] || return 0
    kill -0 "$watch_pid" 2>/dev/null || { show_watch; die "the watch ended while waiting for /$2/"; }
    usleep 100000
    left=$((left - 1))
  done
  show_watch
  kill -KILL "$watch_pid" 2>/dev/null
  die "no watch line /$2/ within $3 s"
}

# line_field N KEY: KEY of the watch's N-th output line.
line_field() {
  # shellcheck disable=SC2034 # json_field reads OUT
  OUT=$(sed -n "${1}p" "$WATCH_OUT")
  json_field "$2"
}

# stop_watch: SIGTERM must end the watch with status 0; the bound is only there to report a
# hang rather than wait for the guest's deadline.
stop_watch() {
  kill -TERM "$watch_pid"
  left=300
  while kill -0 "$watch_pid" 2>/dev/null; do
    if [ "$left" -le 0 ]; then
      kill -KILL "$watch_pid"
      show_watch
      die "the watch was still running 30 s after SIGTERM"
    fi
    usleep 100000
    left=$((left - 1))
  done
  wait "$watch_pid"
  # shellcheck disable=SC2034 # expect_rc reads RC
  RC=$?
  expect_rc "watch after SIGTERM" 0
  show_watch
}
