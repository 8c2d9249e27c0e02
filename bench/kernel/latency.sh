# Per-command latency on a USB stick in the same guest run: `brevan-inside-cli capacity` against
# sg_readcap and `brevan-inside-cli inquiry` against sg_inq, each a whole run of the program as a
# script would start it. The four commands take turns, one run each, so that a slow spell of the
# host falls on all of them alike; a round is `batch` such turns.
# stick: 64 -
# timeout: 900
. /lib/brevan-test/guest-lib.sh
. /guest/bench-lib.sh
require_cli
require_tool sg_readcap sg_inq
wait_for_disks 1
d=$(disk_with_sectors 131072)
cd /tmp || die "no /tmp"
rounds=${BENCH_ROUNDS:-5}
batch=${BENCH_BATCH:-20}
result setup "drive=$d rounds=$rounds batch=$batch layout=${BENCH_LAYOUT:-randomized}"

# Each once before timing, and each must work.
"$CLI" capacity "$d" >/dev/null 2>&1 || die "capacity failed"
"$CLI" inquiry "$d" >/dev/null 2>&1 || die "inquiry failed"
sg_readcap "/dev/$d" >/dev/null 2>&1 || die "sg_readcap failed"
sg_inq "/dev/$d" >/dev/null 2>&1 || die "sg_inq failed"

round=1
while [ "$round" -le "$rounds" ]; do
  cap=0 readcap=0 inq=0 sginq=0
  i=0
  while [ "$i" -lt "$batch" ]; do
    timed "$CLI" capacity "$d" || die "capacity failed"
    cap=$((cap + SPENT))
    timed sg_readcap "/dev/$d" || die "sg_readcap failed"
    readcap=$((readcap + SPENT))
    timed "$CLI" inquiry "$d" || die "inquiry failed"
    inq=$((inq + SPENT))
    timed sg_inq "/dev/$d" || die "sg_inq failed"
    sginq=$((sginq + SPENT))
    i=$((i + 1))
  done
  result round "$round capacity_cs=$cap sg_readcap_cs=$readcap inquiry_cs=$inq sg_inq_cs=$sginq"
  round=$((round + 1))
done
finish
