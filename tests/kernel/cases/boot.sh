# The test bed itself: the emulated stick reaches the kernel as a removable SCSI disk of the
# image's size, and the planted identification sector is where the cases expect it.
# stick: 1024 20101K07_00001 00
# stick: 4096 23107K07_00002 aa
. /lib/brevan-test/guest-lib.sh
wait_for_disks 2
small=$(disk_with_sectors 2097152)
large=$(disk_with_sectors 8388608)
for d in "$small" "$large"; do
  expect_eq "$d is removable" "$(cat "/sys/block/$d/removable")" 1
  expect_eq "$d has 512-byte blocks" "$(cat "/sys/block/$d/queue/logical_block_size")" 512
done
# Byte-addressed card: 0x7800 / 512 = block 0x3C; block-addressed card: block 0x7800.
expect_eq "code at block 0x3C of the 1 GiB stick" "$(sector_bytes "$small" 60 14)" \
  "$(printf 20101K07_00001 | hexdump -v -e '/1 "%02x"')"
expect_eq "code and sub-type at block 0x7800 of the 4 GiB stick" "$(sector_bytes "$large" 30720 20)" \
  "$(printf 23107K07_00002 | hexdump -v -e '/1 "%02x"')0000000000aa"
finish
