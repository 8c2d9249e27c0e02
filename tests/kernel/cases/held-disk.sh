# Disks the system holds without a mount this process can see: a stick in use as swap, and a
# disk mounted only in another mount namespace. The front end holds a disk exclusively before it
# writes, so the kernel itself refuses both (status 6, nothing written), whatever the command:
# a write, the whole-card fill, a raw WRITE(10) typed with data in. Once the swap is off the same
# write goes through. held-disk.host checks the stick's image on the host afterwards.
# stick: 20 -
# timeout: 240
. /lib/brevan-test/guest-lib.sh
require_cli
require_tool sg_dd
wait_for_disks 1
stick=$(disk_with_sectors 40960)
cd /tmp || die "no /tmp"

mkswap "/dev/$stick" >/dev/null 2>&1 || die "mkswap failed"
swapon "/dev/$stick" || die "swapon failed"
grep -q "^/dev/$stick " /proc/swaps || die "the stick is not listed as swap"
cli write "$stick" 64 8 --pattern 5A
expect_rc "write refused on a stick in use as swap" 6
expect_contains "the line says the system holds it" "$ERR" "is in use by the system"
cli fill "$stick" --yes
expect_rc "fill refused on a stick in use as swap" 6
cli raw "$stick" 2a 0 0 0 0 40 0 0 1 --in 512
expect_rc "raw WRITE(10) with data in refused on a stick in use as swap" 6
swapoff "/dev/$stick" || die "swapoff failed"
cli write "$stick" 128 1 --pattern A5
expect_rc "the same write goes through once the swap is off" 0
[ "$checks_failed" != 0 ] || echo "@@held-disk-stick-done@@"

# A file system mounted in another mount namespace: not in this process's mount table.
insmod /lib/modules/scsi_debug.ko dev_size_mb=16 removable=1 || die "scsi_debug would not load"
wait_for_disks 2
d=$(disk_with_model scsi_debug)
mke2fs -q "/dev/$d" >/dev/null 2>&1 || die "mke2fs failed"
mkdir -p /mnt/elsewhere
rm -f /tmp/ns-ready
unshare -m sh -c "mount -t ext2 /dev/$d /mnt/elsewhere && touch /tmp/ns-ready && exec sleep 300" &
ns=$!
left=100
while [ ! -e /tmp/ns-ready ] && [ $left -gt 0 ]; do usleep 100000; left=$((left - 1)); done
[ -e /tmp/ns-ready ] || die "could not mount in another namespace"
grep -q "^/dev/$d " /proc/self/mounts && die "the other namespace's mount is visible here"
before=$(sg_sector_bytes "$d" 2 64)
cli write "$d" 2 1 --pattern 00
expect_rc "write refused on a disk mounted in another namespace" 6
cli raw "$d" 04 0 0 0 0 0
expect_rc "FORMAT UNIT refused on a disk mounted in another namespace" 6
expect_eq "the superblock is untouched" "$(sg_sector_bytes "$d" 2 64)" "$before"
kill "$ns"
wait "$ns" 2>/dev/null
finish
