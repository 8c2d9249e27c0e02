# Sector commands at the edge of the medium: the last block reads and writes, one block past it
# fails cleanly with the status lines, on both cards.
# stick: 1024 -
# stick: 4096 -
. /lib/brevan-test/guest-lib.sh
require_cli
wait_for_disks 2
be32() { # VALUE: four hex bytes, most significant first
  printf '%02X %02X %02X %02X' $(($1 >> 24 & 255)) $(($1 >> 16 & 255)) $(($1 >> 8 & 255)) $(($1 & 255))
}
printf 'edge-of-card %0500d' 7 >/tmp/sector.bin
# shellcheck disable=SC2046 # be32 gives four separate command bytes
for sectors in 2097152 8388608; do
  d=$(disk_with_sectors "$sectors")
  last=$((sectors - 1))
  cli raw "$d" 2A 00 $(be32 $last) 00 00 01 00 --out /tmp/sector.bin
  expect_rc "$d: write of the last block" 0
  cli --json raw "$d" 28 00 $(be32 $last) 00 00 01 00 --in 512
  expect_rc "$d: read of the last block" 0
  expect_eq "$d: last block holds what was written" "$(json_field data | cut -c1-24)" \
    "$(head -c 12 /tmp/sector.bin | hexdump -v -e '/1 "%02x"')"
  cli raw "$d" 28 00 $(be32 $sectors) 00 00 01 00 --in 512
  expect_rc "$d: read one block past the end" 1
  expect_match "$d: read past the end logs the status" "$OUT" "^ScsiStatus : 2$"
  cli raw "$d" 2A 00 $(be32 $sectors) 00 00 01 00 --out /tmp/sector.bin
  expect_rc "$d: write one block past the end" 1
  expect_match "$d: write past the end logs the status" "$OUT" "^ScsiStatus : 2$"
  cli capacity "$d"
  expect_rc "$d: still answers afterwards" 0
done
finish
