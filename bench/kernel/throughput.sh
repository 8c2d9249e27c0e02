# Read throughput of the console path against sg_dd on the same USB stick in the same guest run:
# `brevan-inside-cli read` of a large range in 64 KiB chunks, and sg_dd reading the same blocks
# with its own SG_IO READ commands of 128 sectors, both to nowhere. The two alternate, round by
# round, so that a slow spell of the host hits both. Each figure is a whole run of the program,
# start-up included, as a user would see it; both are started alike, without a time-bound wrapper
# (the guest's own deadline ends a run that hangs).
# stick: 160 -
# timeout: 900
. /lib/brevan-test/guest-lib.sh
. /guest/bench-lib.sh
require_cli
require_tool sg_dd
wait_for_disks 1
d=$(disk_with_sectors 327680)
cd /tmp || die "no /tmp"
rounds=${BENCH_ROUNDS:-5}
sectors=131072 # 64 MiB
bytes=$((sectors * 512))
result setup "drive=$d sectors=$sectors rounds=$rounds transfer=65536 layout=${BENCH_LAYOUT:-randomized}"

# Once each before timing: both programs and the stick's first reads are warm.
"$CLI" read "$d" 0 "$sectors" --no-dump >/dev/null 2>&1 || die "the console read failed"
sg_dd if="/dev/$d" blk_sgio=1 bs=512 bpt=128 count="$sectors" of=/dev/null 2>/dev/null ||
  die "sg_dd failed"

round=1
while [ "$round" -le "$rounds" ]; do
  timed "$CLI" read "$d" 0 "$sectors" --no-dump || die "the console read failed in round $round"
  cli_cs=$SPENT
  timed sg_dd if="/dev/$d" blk_sgio=1 bs=512 bpt=128 count="$sectors" of=/dev/null ||
    die "sg_dd failed in round $round"
  sg_cs=$SPENT
  result round "$round cli_cs=$cli_cs sg_dd_cs=$sg_cs bytes=$bytes"
  round=$((round + 1))
done
# sg_dd's own figure for one more run, for reference: its timing leaves its start-up out.
sg_dd if="/dev/$d" blk_sgio=1 bs=512 bpt=128 count="$sectors" of=/dev/null time=1 2>&1 |
  sed -n 's/^ *time to transfer data.*/@@bench sg_dd-own &/p'
finish
