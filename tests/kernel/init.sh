#!/bin/sh
# /init of the test guest: mount the kernel file systems, load the USB storage modules, run the
# guest script that the host put at /guest/run.sh, report its status on the console and power off.
# The host looks for the status line; a guest that never gets there is stopped by its own
# deadline below and, failing that, by the host.
/bin/busybox --install -s /bin
export PATH=/usr/bin:/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp

deadline=60
for arg in $(cat /proc/cmdline); do
  case "$arg" in
    brevan.deadline=*) deadline=${arg#brevan.deadline=} ;;
  esac
done
# Own time bound, independent of the host: whatever hangs, the guest goes down.
(sleep "$deadline"; echo "@@guest deadline of ${deadline}s passed@@"; poweroff -f) &

while read -r mod; do
  case "$mod" in
    scsi_debug.ko) continue ;; # loaded by the scripts that want it, with their own options
    usb-storage.ko) insmod "/lib/modules/$mod" delay_use=0 ;;
    *) insmod "/lib/modules/$mod" ;;
  esac || echo "init: insmod $mod failed"
done </etc/modules.order

echo "@@brevan-guest-up@@"
cd /tmp || exit 1
status=125
if [ -f /guest/run.sh ]; then
  sh /guest/run.sh
  status=$?
else
  echo "init: no guest script at /guest/run.sh"
fi
echo "@@brevan-guest-status=$status@@"
sync
poweroff -f
