# `capacity` through SG_IO: last block address, block length, capacity text and the addressing
# unit on both sides of the 2 GiB line. A disk named by its device path or by a link to it, as
# udev makes them, is the same disk; a command the stick refuses comes back with its own sense,
# decoded.
# stick: 1024 20101K07_00001 00
# stick: 4096 23107K07_00002 aa
. /lib/brevan-test/guest-lib.sh
require_cli
wait_for_disks 2
# sectors | lastLba | capacityText | unit
while IFS='|' read -r sectors last text unit; do
  d=$(disk_with_sectors "$sectors")
  cli --json capacity "$d"
  expect_rc "capacity of $d" 0
  expect_eq "$d lastLba" "$(json_field lastLba)" "$last"
  expect_eq "$d blockLength" "$(json_field blockLength)" 512
  expect_eq "$d capacityText" "$(json_field capacityText)" "$text"
  expect_eq "$d unit" "$(json_field unit)" "$unit"
done <<TABLE
2097152|2097151|1023 MB|512
8388608|8388607|4.00 GB|1
TABLE

d=$(disk_with_sectors 2097152)
mkdir -p /dev/disk/by-id
ln -sf "../../$d" /dev/disk/by-id/usb-Test_Stick-0:0
for name in "/dev/$d" /dev/disk/by-id/usb-Test_Stick-0:0; do
  cli capacity "$name" --json
  expect_rc "capacity of $name" 0
  expect_eq "$name is named by its kernel name" "$(json_field drive)" "$d"
  expect_eq "$name lastLba" "$(json_field lastLba)" 2097151
done
cli capacity /dev/null
expect_rc "a device that is not a SCSI disk" 2
expect_match "a device that is not a SCSI disk: why" "$ERR" '^brevan-inside-cli: /dev/null is /dev/null, which is not a SCSI disk$'

# A vendor opcode the stick does not know: CHECK CONDITION, with the sense the transport
# fetched brought back with the command and put in words on standard error.
cli --json raw "$d" ca 0 0 0 0 0 0 0 0 0 0 0 0 0 42 56 --in 32
expect_rc "an unknown opcode" 1
expect_eq "an unknown opcode: status" "$(json_field status)" 2
expect_eq "an unknown opcode: sense key" "$(json_field senseKey)" 5
expect_match "an unknown opcode: sense in words" "$ERR" "^brevan-inside-cli: $d answered CHECK CONDITION: Illegal Request: .* \\(key 0x5, ASC 0x[0-9A-F]{2}, ASCQ 0x[0-9A-F]{2}\\)$"
finish
