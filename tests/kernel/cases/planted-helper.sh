# The query helper as found by a user the kernel refuses the vendor query: with no installed
# helper, the one beside the running front end is looked at, and a file planted there is not run.
# A link named like the helper, to a program of root's (busybox here, which would say its applet
# is unknown), is refused in a folder anyone may write and in the user's own folder alike; a real
# copy of the helper in a folder of the user's runs. The trace says which.
# stick: 1024 20101K07_00001 00
# timeout: 240
. /lib/brevan-test/guest-lib.sh
require_cli
[ -x /usr/bin/brevan-inside-query ] || die "the query helper is not in the initramfs"
wait_for_disks 1
stick=$(disk_with_sectors 2097152)

echo "root:x:0:0::/:/bin/sh" >/etc/passwd
echo "seat:x:1000:1000::/tmp:/bin/sh" >>/etc/passwd
printf 'root:x:0:\nseat:x:1000:\n' >/etc/group
chown 1000:1000 "/dev/$stick"
as_user() { su -s /bin/sh -c "exec $*" seat; }
expect_eq "that user" "$(as_user id -u)" 1000
echo "the root folder: $(stat -c "%a %u" /)"

# Only the folders below hold a helper: the installed one is kept aside.
mkdir -p /opt/kept
mv /usr/bin/brevan-inside-query /opt/kept/brevan-inside-query

# front_end_in FOLDER: a copy of the front end there, run as the user with its trace.
front_end_in() {
  cp "$CLI" "$1/brevan-inside-cli"
  capture "$1/brevan-inside-cli --trace detect $stick (as user 1000)" \
    as_user timeout 90 "$1/brevan-inside-cli" --trace detect "$stick"
}

# A folder anyone may write, with a link planted under the helper's name.
mkdir -p /opt/shared
chmod 0777 /opt/shared
ln -s /bin/busybox /opt/shared/brevan-inside-query
front_end_in /opt/shared
expect_match "the refused query went to the helper search" "$ERR" "asking the query helper"
expect_match "the planted link is not used" "$ERR" \
  "Query helper /opt/shared/brevan-inside-query not used: /opt/shared is writable by others"
if printf '%s\n' "$ERR" | grep -Eq "applet not found|/opt/shared/brevan-inside-query (failed|answered|printed|gave|ended|could)"; then
  not_ok "the planted link was run"
else
  ok "the planted link was not run"
fi

# The user's own folder, closed to others: a link there is still not followed.
mkdir -p /opt/own
chown 1000:1000 /opt/own
chmod 0755 /opt/own
ln -s /bin/busybox /opt/own/brevan-inside-query
front_end_in /opt/own
expect_match "a link in the user's own folder is not used" "$ERR" \
  "Query helper /opt/own/brevan-inside-query not used: the file: a symbolic link"
if printf '%s\n' "$ERR" | grep -Eq "applet not found|/opt/own/brevan-inside-query (failed|answered|printed|gave|ended|could)"; then
  not_ok "the link in the user's folder was run"
else
  ok "the link in the user's folder was not run"
fi

# A real copy of the helper there is run (it holds no capability, so the kernel refuses it too).
rm /opt/own/brevan-inside-query
cp /opt/kept/brevan-inside-query /opt/own/brevan-inside-query
front_end_in /opt/own
expect_match "a real helper in the user's folder runs" "$ERR" \
  "Query helper /opt/own/brevan-inside-query failed \(exit status 1\): .*permission denied"
finish
