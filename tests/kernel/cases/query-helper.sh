# The reader query helper on a real kernel, run as a user who may open the stick but holds no
# capability: without CAP_SYS_RAWIO on its file the kernel refuses the vendor query and the
# helper names the missing privilege; with it the command reaches the device (a stick, which does
# not know the opcode and says so), and still only where the user's own file permissions let it
# open the node. A disk that is not removable is refused before anything is sent. The headless
# front end run as that user hands the query to the helper and reaches the same verdict as root
# does in-process.
# stick: 1024 20101K07_00001 00
# timeout: 240
. /lib/brevan-test/guest-lib.sh
require_cli
HELPER=/usr/bin/brevan-inside-query
[ -x "$HELPER" ] || die "the query helper is not in the initramfs"
command -v setcap >/dev/null || die "setcap is not in the initramfs"
wait_for_disks 1
stick=$(disk_with_sectors 2097152)
expect_eq "the stick is removable" "$(cat "/sys/block/$stick/removable")" 1

# The user at the seat, whom the udev rule would let open the node read-write.
echo "root:x:0:0::/:/bin/sh" >/etc/passwd
echo "seat:x:1000:1000::/tmp:/bin/sh" >>/etc/passwd
printf 'root:x:0:\nseat:x:1000:\n' >/etc/group
chown 1000:1000 "/dev/$stick"
# The words go in one -c text (they hold no spaces): su would take options of theirs for its own.
as_user() { su -s /bin/sh -c "exec $*" seat; }
expect_eq "that user" "$(as_user id -u)" 1000

# helper ARGS... / user_cli ARGS...: the helper or the headless front end as that user, with a
# time bound; both set OUT, ERR and RC and echo them.
helper() { capture "brevan-inside-query $* (as user 1000)" as_user timeout 60 "$HELPER" "$@"; }
user_cli() { capture "brevan-inside-cli $* (as user 1000)" as_user timeout 90 "$CLI" "$@"; }

cli --json detect "$stick"
root_verdict=$(json_field verdict)
root_rc=$RC
expect_eq "root's verdict comes from the card" "$(json_field reason)" \
  "the card presented a Brevan controller code"

helper "$stick"
expect_rc "the helper without the capability" 1
expect_match "names the missing privilege" "$ERR" "^brevan-inside-query: $stick: permission denied: .*CAP_SYS_RAWIO"
expect_eq "prints no reply" "$OUT" ""

user_cli --trace --json detect "$stick"
expect_rc "the user's detect, no capability anywhere" "$root_rc"
expect_eq "the same verdict as root's" "$(json_field verdict)" "$root_verdict"
expect_match "the refused query went to the helper" "$ERR" "asking the query helper"
expect_match "which could not send it either" "$ERR" \
  "Query helper /usr/bin/brevan-inside-query failed \(exit status 1\): .*permission denied"

setcap cap_sys_rawio+ep "$HELPER" || die "cannot give the helper its capability here"
helper "$stick"
expect_rc "the helper with the capability" 1
expect_match "the command reached the device, which refused it" "$ERR" \
  "^brevan-inside-query: $stick: the reader refused the query \(SCSI status 0x02\)$"

user_cli --trace --json detect "$stick"
expect_rc "the user's detect with the helper's capability" "$root_rc"
expect_eq "still the same verdict" "$(json_field verdict)" "$root_verdict"
expect_match "the helper sent the query" "$ERR" \
  "Query helper /usr/bin/brevan-inside-query failed \(exit status 1\): .*SCSI status 0x02"

# The capability does not open doors: a node the user may not open stays shut to the helper.
chown 0:0 "/dev/$stick"
chmod 600 "/dev/$stick"
helper "$stick"
expect_rc "a node the user may not open" 1
expect_match "refused by its file permissions" "$ERR" \
  "^brevan-inside-query: $stick: cannot open /dev/$stick: Permission denied"
chown 1000:1000 "/dev/$stick"

# A disk that is not removable is refused, with the capability, before anything is sent.
insmod /lib/modules/scsi_debug.ko dev_size_mb=16 removable=0 || die "scsi_debug would not load"
wait_for_disks 2
fixed=$(disk_with_model scsi_debug)
chown 1000:1000 "/dev/$fixed"
helper "$fixed"
expect_rc "a fixed disk" 2
expect_match "refused as such" "$ERR" "^brevan-inside-query: $fixed: refused: not a removable disk$"
helper "../$stick"
expect_rc "a path" 2
helper "$stick" "$stick"
expect_rc "a second argument" 2
finish
