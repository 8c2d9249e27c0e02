# The counterfeit-capacity probe against f3probe (package f3) on the same scsi_debug disk in the
# same guest run: a removable disk that announces 4 GiB and keeps 64 MiB, its addresses wrapping
# (dev_size_mb=64 virtual_gb=4). Each round loads the disk afresh and runs f3probe (destructive,
# --reset-type=2) and `probe` (keeping and putting back the card's data) on it, in turn. Time is
# the whole run of each program; blocks written and read are the block layer's counts for
# f3probe and the probe's own for ours (its commands go past the block layer's accounting);
# memory is the peak resident size each program reached. The answers are kept: f3probe's
# verdict line and ours.
# timeout: 900
. /lib/brevan-test/guest-lib.sh
. /guest/bench-lib.sh
require_cli
require_tool f3probe
export XDG_STATE_HOME=/tmp/state
rounds=${BENCH_ROUNDS:-5}
result setup "disk=scsi_debug dev_size_mb=64 virtual_gb=4 rounds=$rounds layout=${BENCH_LAYOUT:-randomized}"

load_disk() {
  rmmod scsi_debug 2>/dev/null
  insmod /lib/modules/scsi_debug.ko dev_size_mb=64 virtual_gb=4 removable=1 || die "scsi_debug would not load"
  wait_for_disks 1
  d=$(disk_with_model scsi_debug)
}

# peak PID: the highest VmHWM (KiB) seen while the process runs; sets PEAK.
peak() {
  PEAK=0
  while kill -0 "$1" 2>/dev/null; do
    h=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$1/status" 2>/dev/null)
    [ -n "$h" ] && [ "$h" -gt "$PEAK" ] && PEAK=$h
    usleep 20000
  done
}

# run_measured OUTFILE COMMAND...: runs COMMAND in the background with its output in OUTFILE;
# sets SPENT (hundredths), PEAK (KiB) and RC.
run_measured() {
  out=$1
  shift
  now_cs
  t0=$NOW
  "$@" >"$out" 2>&1 &
  pid=$!
  peak "$pid"
  wait "$pid"
  RC=$?
  now_cs
  SPENT=$((NOW - t0))
}

sectors_done() { # DISK: sectors read and written so far, from the block layer's counters
  set -- $(cat "/sys/block/$1/stat")
  echo "$3 $7"
}

round=1
while [ "$round" -le "$rounds" ]; do
  load_disk
  set -- $(sectors_done "$d")
  r0=$1 w0=$2
  run_measured /tmp/f3.out f3probe --destructive --time-ops --reset-type=2 "/dev/$d"
  f3_cs=$SPENT f3_kib=$PEAK
  set -- $(sectors_done "$d")
  f3_read=$(($1 - r0)) f3_written=$(($2 - w0))
  f3_answer=$(grep -i -m1 -E 'fake|good|damaged|bad news' /tmp/f3.out | tr ' ' '_')
  load_disk
  run_measured /tmp/probe.out "$CLI" --json probe "$d"
  OUT=$(cat /tmp/probe.out)
  [ "$RC" = 8 ] || die "probe ended with $RC: $OUT"
  result round "$round f3_cs=$f3_cs f3_kib=$f3_kib f3_read=$f3_read f3_written=$f3_written" \
    "f3_answer=$f3_answer probe_cs=$SPENT probe_kib=$PEAK probe_read=$(json_field blocksRead)" \
    "probe_written=$(json_field blocksWritten) probe_kind=$(json_field kind)" \
    "probe_real=$(json_field realBlocks) probe_restored=$(json_field restored)"
  round=$((round + 1))
done
finish
