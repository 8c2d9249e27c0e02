# `inquiry` on an ordinary device: the identity stays "NULL"; vendor and product are the
# emulated device's own.
# stick: 1024 20101K07_00001 00
. /lib/brevan-test/guest-lib.sh
require_cli
wait_for_disks 1
d=$(disk_with_sectors 2097152)
cli --json inquiry "$d"
expect_rc "inquiry" 0
expect_eq "identity" "$(json_field identity)" NULL
expect_eq "vendor" "$(json_field vendor)" QEMU
expect_eq "product" "$(json_field product)" "QEMU HARDDISK"
cli inquiry "$d"
expect_rc "inquiry as text" 0
expect_contains "text names the identity" "$OUT" NULL
finish
