# The headless console on real SCSI disks. On scsi_debug (removable, 16 MiB, byte addressing) a
# written pattern reads back, through sg_dd's own READ commands, exactly where it was asked for
# and nowhere else; the copy-list test passes; a disk with a mounted file system and a disk that
# is not removable are refused with nothing written. On a blank 20 MiB USB stick the whole-card
# fill runs; console.host checks the stick's image block by block once the guest has ended.
# stick: 20 -
# timeout: 300
. /lib/brevan-test/guest-lib.sh
require_cli
require_tool sg_dd
wait_for_disks 1
stick=$(disk_with_sectors 40960)
insmod /lib/modules/scsi_debug.ko dev_size_mb=16 removable=1 || die "scsi_debug would not load"
wait_for_disks 2
d=$(disk_with_model scsi_debug)
cd /tmp || die "no /tmp"

cli write "$d" 2048 16 --pattern 5A
expect_rc "write 16 sectors of 5A at block 2048" 0
head -c 8192 /dev/zero | tr '\0' '\132' >expected-5a
sg_blocks "$d" 2048 16 >written
if cmp -s written expected-5a; then
  ok "sg_dd reads the 16 sectors back as 5A"
else
  not_ok "sg_dd reads back other bytes: $(cmp written expected-5a 2>&1)"
fi
expect_eq "the block before is untouched" "$(sg_sector_bytes "$d" 2047 8)" 0000000000000000
expect_eq "the block after is untouched" "$(sg_sector_bytes "$d" 2064 8)" 0000000000000000

cli --json read "$d" 2048 16 --repeat 3 --no-dump
expect_rc "read them back three times" 0
expect_eq "read result" "$(json_field result)" pass

printf '100\n5000\n32000\n' >COPYLIST.txt
cli copylist "$d" --count 2
expect_rc "copy-list test of two sectors at three places" 0
# The test pattern's second sector is 512 bytes of 01.
expect_eq "the copy-list test wrote block 5001" "$(sg_sector_bytes "$d" 5001 4)" 01010101

# A file system mounted from the disk: data is refused and nothing reaches the disk.
mke2fs -q "/dev/$d" >/dev/null 2>&1 || die "mke2fs failed"
mkdir -p /mnt
mount -t ext2 "/dev/$d" /mnt || die "could not mount the test file system"
before=$(sg_sector_bytes "$d" 2 64)
cli write "$d" 2 1 --pattern 00
expect_rc "write refused on a mounted disk" 6
cli copylist "$d"
expect_rc "copy-list refused on a mounted disk" 6
cli fill "$d" --yes
expect_rc "fill refused on a mounted disk" 6
expect_eq "the superblock is untouched" "$(sg_sector_bytes "$d" 2 64)" "$before"
cli read "$d" 0 1 --no-dump
expect_rc "reading is still allowed" 0
umount /mnt

# A disk that is not removable: refused as well.
rmmod scsi_debug
insmod /lib/modules/scsi_debug.ko dev_size_mb=16 removable=0 || die "scsi_debug would not load again"
wait_for_disks 2
d=$(disk_with_model scsi_debug)
cli write "$d" 2048 1 --pattern 00
expect_rc "write refused on a fixed disk" 6

# The whole-card fill on the stick; the host compares the image once the guest is down.
cli fill "$stick" --yes
expect_rc "whole-card fill of the stick" 0
[ "$RC" != 0 ] || echo "@@fill-done@@"
finish
