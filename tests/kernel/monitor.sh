#!/bin/sh
# The QEMU human monitor over its Unix socket, for scripts that run beside a guest.
#
# As a command:   monitor.sh SOCKET COMMAND...      (one monitor command per argument)
# As a library:   . monitor.sh; then monitor_cmd, stick_unplug, stick_plug with
#                 BREVAN_MONITOR set to the socket (qemu-run.sh exports it to --host scripts).
#
# The sticks qemu-run.sh attaches are devices "stick0", "stick1", ... on drives
# "stick0-drive", ...; unplugging a device also drops its drive, so plugging back names the
# image file again.

monitor_cmd() { # COMMAND...: sends each command, prints the monitor's replies
  [ -S "${BREVAN_MONITOR:-}" ] || { echo "monitor: no monitor socket at '${BREVAN_MONITOR:-}'" >&2; return 2; }
  reply=$(for c in "$@"; do printf '%s\n' "$c"; done |
    socat -t 2 - "UNIX-CONNECT:$BREVAN_MONITOR") ||
    { echo "monitor: cannot talk to the monitor at $BREVAN_MONITOR" >&2; return 1; }
  printf '%s\n' "$reply" | tr -d '\r' | sed -e '/^QEMU [0-9].*monitor/d' -e '/^(qemu)/d'
}

stick_unplug() { # [N]: pulls stick N (default 0) out of its port
  monitor_cmd "device_del stick${1:-0}"
}

stick_plug() { # IMAGE [N]: puts stick N (default 0) back, holding IMAGE
  [ -f "$1" ] || { echo "monitor: no image file '$1'" >&2; return 2; }
  monitor_cmd "drive_add 0 if=none,id=stick${2:-0}-drive,format=raw,file=$1" \
    "device_add usb-storage,bus=xhci.0,id=stick${2:-0},drive=stick${2:-0}-drive,removable=on"
}

# wait_serial PATTERN [SECONDS]: until the guest's console shows a line matching PATTERN.
wait_serial() {
  left=$((${2:-30} * 10))
  while [ "$left" -gt 0 ]; do
    grep -Eq -- "$1" "$BREVAN_SERIAL_LOG" 2>/dev/null && return 0
    sleep 0.1
    left=$((left - 1))
  done
  echo "monitor: the guest never printed /$1/" >&2
  return 1
}

if [ "${0##*/}" = "monitor.sh" ]; then
  set -eu
  [ $# -ge 2 ] || { echo "usage: monitor.sh SOCKET COMMAND..." >&2; exit 2; }
  BREVAN_MONITOR=$1
  shift
  monitor_cmd "$@"
fi
