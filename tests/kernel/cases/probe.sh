# The counterfeit-capacity probe on the kernel's scsi_debug disk. With virtual_gb=4 it announces
# 4 GiB and keeps 64 MiB, its addresses wrapping: the probe must say counterfeit, addresses wrap,
# 131072 real blocks. Without virtual_gb it is a genuine 64 MiB disk. Either way the 64 MiB the
# disk really keeps (every block the probe can have touched) hash the same before and after; so
# they do after a SIGTERM mid-probe, and after a SIGKILL once probe --restore has run. A mounted
# or fixed disk is refused with nothing written.
# timeout: 400
. /lib/brevan-test/guest-lib.sh
require_cli
export XDG_STATE_HOME=/tmp/state
knob=/sys/bus/pseudo/drivers/scsi_debug
journals() { ls "$XDG_STATE_HOME"/brevan-inside/*.probe-journal 2>/dev/null | wc -l; }
store_hash() { dd if="/dev/$d" bs=1M count=64 iflag=direct 2>/dev/null | md5sum | cut -d' ' -f1; }

insmod /lib/modules/scsi_debug.ko dev_size_mb=64 virtual_gb=4 removable=1 || die "scsi_debug would not load"
wait_for_disks 1
d=$(disk_with_model scsi_debug)
# The user's data: every block the disk keeps holds something to lose.
dd if=/dev/urandom of="/dev/$d" bs=1M count=64 oflag=direct 2>/dev/null || die "could not fill the disk"
before=$(store_hash)

cli --json probe "$d"
expect_rc "the wrapping fake is counterfeit" 8
expect_eq "verdict" "$(json_field verdict)" counterfeit
expect_eq "kind" "$(json_field kind)" wraps
expect_eq "announced blocks" "$(json_field announcedBlocks)" 8388608
expect_eq "real blocks" "$(json_field realBlocks)" 131072
expect_eq "every kept block went back" "$(json_field restored)" true
expect_eq "the disk's data is as it was" "$(store_hash)" "$before"
expect_eq "no journal is left" "$(journals)" 0

# Slowed to 10 ms a command, so that the signals come once blocks are kept and tags written.
echo 10000000 >"$knob/ndelay" || die "cannot slow scsi_debug down"
"$CLI" --json probe "$d" >/tmp/term.out 2>/tmp/term.err &
pid=$!
sleep 2
kill -TERM "$pid"
wait "$pid"
RC=$?
OUT=$(cat /tmp/term.out)
expect_rc "a probe ended by SIGTERM" 1
expect_contains "it says the blocks went back" "$(cat /tmp/term.err)" "every block was put back"
expect_eq "it kept blocks before the signal" "$([ "$(json_field blocksKept)" -gt 0 ] && echo yes)" yes
expect_eq "the disk's data is as it was after SIGTERM" "$(store_hash)" "$before"
expect_eq "no journal is left after SIGTERM" "$(journals)" 0

"$CLI" probe "$d" >/dev/null 2>&1 &
pid=$!
sleep 2
kill -KILL "$pid"
wait "$pid"
echo 0 >"$knob/ndelay"
expect_eq "a probe killed by SIGKILL leaves its journal" "$(journals)" 1
expect_eq "the killed probe left tags on the disk" "$([ "$(store_hash)" != "$before" ] && echo yes)" yes
cli probe "$d"
expect_rc "the card is not probed again while its journal is pending" 6
cli --json probe "$d" --restore
expect_rc "probe --restore" 0
expect_eq "restore result" "$(json_field result)" restored
expect_eq "every kept block read back as kept" "$(json_field failed)" 0
expect_eq "the disk's data is as it was after SIGKILL and restore" "$(store_hash)" "$before"
expect_eq "the journal is gone" "$(journals)" 0

# A genuine disk of the same 64 MiB.
rmmod scsi_debug
insmod /lib/modules/scsi_debug.ko dev_size_mb=64 removable=1 || die "scsi_debug would not load again"
wait_for_disks 1
d=$(disk_with_model scsi_debug)
dd if=/dev/urandom of="/dev/$d" bs=1M count=64 oflag=direct 2>/dev/null || die "could not fill the disk"
before=$(store_hash)
cli --json probe "$d"
expect_rc "the genuine disk" 0
expect_eq "verdict" "$(json_field verdict)" genuine
expect_eq "real blocks" "$(json_field realBlocks)" 131072
expect_eq "the genuine disk's data is as it was" "$(store_hash)" "$before"

# Refusals: a mounted file system, then a fixed disk; nothing is written.
mke2fs -q "/dev/$d" >/dev/null 2>&1 || die "mke2fs failed"
mkdir -p /mnt
# Read-only, so that the only writer the disk could have is the probe.
mount -t ext2 -o ro "/dev/$d" /mnt || die "could not mount the test file system"
before=$(store_hash)
cli probe "$d"
expect_rc "probe refused on a mounted disk" 6
expect_contains "it says so" "$ERR" "nothing was sent"
expect_eq "the mounted disk is untouched" "$(store_hash)" "$before"
umount /mnt
rmmod scsi_debug
insmod /lib/modules/scsi_debug.ko dev_size_mb=16 removable=0 || die "scsi_debug would not load again"
wait_for_disks 1
d=$(disk_with_model scsi_debug)
cli probe "$d"
expect_rc "probe refused on a fixed disk" 6
finish
