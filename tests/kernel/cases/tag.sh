# The inside-tag sequence on real sector reads: the planted code is found on a byte-addressed
# and on a block-addressed card (where byte 19 picks the index), and a code planted where only
# a wrong addressing unit would look is not found.
# stick: 1024 20101K07_00001 00
# stick: 4096 23107K07_00002 aa
# stick: 1536 20101K07_00001 00 0x7800
# timeout: 300
. /lib/brevan-test/guest-lib.sh
require_cli
wait_for_disks 3
# sectors | exit status | result | index
while IFS='|' read -r sectors rc result index; do
  d=$(disk_with_sectors "$sectors")
  cli --json tag "$d"
  expect_rc "tag on $d ($sectors sectors)" "$rc"
  expect_eq "$d result" "$(json_field result)" "$result"
  expect_eq "$d index" "$(json_field index)" "$index"
done <<TABLE
2097152|0|0|1
8388608|0|0|18
3145728|0|8|0
TABLE
finish
