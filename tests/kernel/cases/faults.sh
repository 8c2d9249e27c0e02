# Faults injected by the kernel's scsi_debug disk (removable, 64 MiB, so byte addressing):
# a medium error under the second knock read ends the inside-tag sequence with code 3, and a
# read the device sits on past its time limit is reported as a timeout; neither hangs the
# program, and the disk answers again afterwards.
# timeout: 240
. /lib/brevan-test/guest-lib.sh
require_cli
knob=/sys/bus/pseudo/drivers/scsi_debug
# Block 0x300 is card address 0x60000 at unit 512: the second knock.
insmod /lib/modules/scsi_debug.ko dev_size_mb=64 removable=1 statistics=1 opts=2 \
  medium_error_start=0x300 medium_error_count=1 || die "scsi_debug would not load"
wait_for_disks 1
d=$(disk_with_model scsi_debug)
expect_eq "scsi_debug disk is removable" "$(cat "/sys/block/$d/removable")" 1

cli --json tag "$d"
expect_rc "tag with a medium error on a knock read" 1
expect_eq "result code" "$(json_field result)" 3
expect_eq "index" "$(json_field index)" 0
cli raw "$d" 28 00 00 00 03 00 00 00 08 00 --in 4096
expect_rc "the failing block itself reads as an error" 1
expect_match "with the status lines" "$OUT" "^ScsiStatus : 2$"

# Now the disk leaves every read and write unanswered (opts bit 0x80 with every_nth 1: time
# out medium access commands); other commands still answer, so the kernel's error handling
# recovers the disk once it has aborted the read.
echo 1 >"$knob/every_nth"
echo 128 >"$knob/opts"
cli raw "$d" 28 00 00 00 00 00 00 00 01 00 --in 512 --timeout 1
expect_rc "read that outlives its time limit" 1
expect_match "reported as a timeout" "$OUT" "^## ERROR: Process timeout ##$"
echo 0 >"$knob/opts"
cli capacity "$d"
expect_rc "the disk answers again" 0
finish
