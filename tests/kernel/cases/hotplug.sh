# A stick pulled out of its port and put back (through the QEMU monitor, hotplug.host): the
# drive leaves the list and a command on its old name fails cleanly; back in, it is listed
# and read again.
# stick: 1024 20101K07_00001 00
. /lib/brevan-test/guest-lib.sh
require_cli
wait_for_disks 1
d=$(disk_with_sectors 2097152)
cli list
expect_match "stick listed before the unplug" "$OUT" "^${d}[[:space:]]+1023 MB$"

echo "@@unplug@@"
left=200
while [ -e "/sys/block/$d" ]; do
  [ "$left" -gt 0 ] || die "$d never went away"
  sleep 0.1
  left=$((left - 1))
done
cli list
expect_rc "list without the stick" 0
if printf '%s\n' "$OUT" | grep -q "^$d\b"; then not_ok "$d is no longer listed"; else ok "$d is no longer listed"; fi
# The front end checks the name against the system before it opens anything: a name that
# is gone is refused like any unknown name.
cli capacity "$d"
expect_rc "capacity of the vanished drive" 2
expect_contains "refusal names the drive" "$ERR" "'$d'"

echo "@@plug@@"
wait_for_disks 1 30
d=$(disk_with_sectors 2097152)
cli list
expect_match "stick listed again after the plug" "$OUT" "^${d}[[:space:]]+1023 MB$"
cli --json tag "$d"
expect_eq "tag after the plug" "$(json_field result)/$(json_field index)" 0/1
finish
