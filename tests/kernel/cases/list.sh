# `list` on a real kernel: both removable sticks with their capacity text, a fixed disk left
# out, and a reader whose medium the host took out shown as "No Media".
# stick: 1024 20101K07_00001 00
# stick: 4096 23107K07_00002 aa
. /lib/brevan-test/guest-lib.sh
require_cli
# A fixed (non-removable) SCSI disk beside the sticks.
insmod /lib/modules/scsi_debug.ko dev_size_mb=16 removable=0 || die "scsi_debug would not load"
wait_for_disks 3
small=$(disk_with_sectors 2097152)
large=$(disk_with_sectors 8388608)
fixed=$(disk_with_model scsi_debug)

cli list
expect_rc "list" 0
expect_match "1 GiB stick listed with its capacity" "$OUT" "^${small}[[:space:]]+1023 MB$"
expect_match "4 GiB stick listed with its capacity" "$OUT" "^${large}[[:space:]]+4\.00 GB$"
if printf '%s\n' "$OUT" | grep -q "^$fixed\b"; then not_ok "fixed disk $fixed is not listed"; else ok "fixed disk $fixed is not listed"; fi

cli --json list
expect_rc "list --json" 0
expect_contains "JSON names the 1 GiB stick" "$OUT" "\"name\":\"$small\""
expect_contains "JSON names the 4 GiB stick" "$OUT" "\"name\":\"$large\""

# The host takes the medium out of the 4 GiB stick's reader (list.host); the drive stays.
# Opening the disk makes the kernel look again, so a failing read shows the medium is gone.
echo "@@take-medium-out@@"
left=100
while dd if="/dev/$large" of=/dev/null bs=512 count=1 iflag=direct 2>/dev/null; do
  [ "$left" -gt 0 ] || die "the medium of $large never went away"
  sleep 0.1
  left=$((left - 1))
done
cli list
expect_rc "list with an empty reader" 0
expect_match "reader without medium shows No Media" "$OUT" "^${large}[[:space:]]+No Media$"
expect_match "the other stick is unaffected" "$OUT" "^${small}[[:space:]]+1023 MB$"
cli --json capacity "$large"
expect_rc "capacity of the empty reader fails" 1
finish
