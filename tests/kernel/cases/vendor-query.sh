# The reader's vendor query (0xCA with the "BV" signature) sent raw to a device that does not
# know it: the device log carries the status lines and the command reports failure.
# stick: 1024 20101K07_00001 00
. /lib/brevan-test/guest-lib.sh
require_cli
wait_for_disks 1
d=$(disk_with_sectors 2097152)
cli raw "$d" CA 00 00 00 00 00 00 00 00 00 00 00 00 00 42 56 --in 32 --timeout 1
expect_rc "vendor query" 1
expect_match "status line" "$OUT" "^ScsiStatus : 2$"
expect_match "sense length line" "$OUT" "^SenseInfoLength : [0-9]+$"
expect_match "access reported as failed" "$OUT" "^Access Fail$"
cli --json raw "$d" CA 00 00 00 00 00 00 00 00 00 00 00 00 00 42 56 --in 32 --timeout 1
expect_rc "vendor query, JSON" 1
expect_eq "ok" "$(json_field ok)" false
expect_eq "status" "$(json_field status)" 2
# The drive is still usable after the refusal.
cli capacity "$d"
expect_rc "capacity after the refusal" 0
finish
