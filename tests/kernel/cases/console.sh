# The headless console on a real SCSI disk (scsi_debug, removable, 16 MiB, byte addressing): a
# written pattern reads back through the block layer, past the page cache, exactly where it was
# asked for and nowhere else; the copy-list test and the whole-card fill pass; a disk with a
# mounted file system and a disk that is not removable are refused with nothing written.
# timeout: 300
. /lib/brevan-test/guest-lib.sh
require_cli
insmod /lib/modules/scsi_debug.ko dev_size_mb=16 removable=1 || die "scsi_debug would not load"
wait_for_disks 1
d=$(disk_with_model scsi_debug)
cd /tmp || die "no /tmp"

cli write "$d" 2048 16 --pattern 5A
expect_rc "write 16 sectors of 5A at block 2048" 0
expect_eq "the first block written" "$(sector_bytes "$d" 2048 8)" 5a5a5a5a5a5a5a5a
expect_eq "the last block written" "$(sector_bytes "$d" 2063 8)" 5a5a5a5a5a5a5a5a
expect_eq "the block before is untouched" "$(sector_bytes "$d" 2047 8)" 0000000000000000
expect_eq "the block after is untouched" "$(sector_bytes "$d" 2064 8)" 0000000000000000

cli --json read "$d" 2048 16 --repeat 3 --no-dump
expect_rc "read them back three times" 0
expect_eq "read result" "$(json_field result)" pass

printf '100\n5000\n32000\n' >COPYLIST.txt
cli copylist "$d"
expect_rc "copy-list test over three blocks" 0

cli fill "$d" --yes
expect_rc "whole-card fill" 0
# Every 128-sector chunk carries the same 64 KiB pattern: a block reads as the block at the same
# place in the first chunk.
expect_eq "the fill reached the middle of the card" "$(sector_bytes "$d" 16384 16)" "$(sector_bytes "$d" 0 16)"
near_end=$(sector_bytes "$d" 126 16)
expect_eq "and the end" "$(sector_bytes "$d" 32766 16)" "$near_end"
[ "$near_end" != 00000000000000000000000000000000 ] && ok "the fill wrote its pattern" ||
  not_ok "block 126 is still zero after the fill"

# A file system mounted from the disk: data is refused and nothing reaches the disk.
mke2fs -q "/dev/$d" >/dev/null 2>&1 || die "mke2fs failed"
mkdir -p /mnt
mount -t ext2 "/dev/$d" /mnt || die "could not mount the test file system"
before=$(sector_bytes "$d" 2 64)
cli write "$d" 2 1 --pattern 00
expect_rc "write refused on a mounted disk" 6
cli copylist "$d"
expect_rc "copy-list refused on a mounted disk" 6
cli fill "$d" --yes
expect_rc "fill refused on a mounted disk" 6
expect_eq "the superblock is untouched" "$(sector_bytes "$d" 2 64)" "$before"
cli read "$d" 0 1 --no-dump
expect_rc "reading is still allowed" 0
umount /mnt

# A disk that is not removable: refused as well.
rmmod scsi_debug
insmod /lib/modules/scsi_debug.ko dev_size_mb=16 removable=0 || die "scsi_debug would not load again"
wait_for_disks 1
d=$(disk_with_model scsi_debug)
cli write "$d" 2048 1 --pattern 00
expect_rc "write refused on a fixed disk" 6
finish
