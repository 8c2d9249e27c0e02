# `capacity` through SG_IO: last block address, block length, capacity text and the addressing
# unit on both sides of the 2 GiB line.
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
finish
