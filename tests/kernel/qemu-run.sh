#!/bin/bash
# Boots the distribution kernel in QEMU with the test initramfs and emulated removable USB
# sticks on an xHCI controller, runs a guest script inside, and exits with that script's status.
#
# usage: qemu-run.sh --guest SCRIPT [--stick IMAGE]... [--cli FILE] [--host SCRIPT]
#                    [--cache DIR] [--log FILE] [--timeout SECONDS] [--accel auto|kvm|tcg]
#                    [--kernel FILE] [--append TEXT]
#
#   --guest    shell script run by the guest's init (busybox sh), with guest-lib.sh at
#              /lib/brevan-test/guest-lib.sh and the front end at /usr/bin/brevan-inside-cli
#   --stick    raw image attached as USB mass storage "stickN" (N counts from 0), removable
#   --host     bash script run on the host while the guest runs, with monitor.sh sourced
#              (monitor_cmd, stick_unplug, stick_plug, wait_serial) and the image of stick N
#              in BREVAN_STICKN; its failure fails the run
#   --timeout  bound of the whole run; the guest gets the same bound as its own deadline
#
# Exit status: the guest script's; 77 when QEMU or the kernel is not usable here (skip);
# 124 when the run was cut at the time bound; 125 when the guest never reported.
# Every QEMU started here is killed by its process id on any way out.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
guest="" cli="" host_script="" log="" kernel="" append="" accel=auto timeout=120
cache=${XDG_CACHE_HOME:-$HOME/.cache}/brevan-inside-kernel
sticks=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help) sed -n '2,/^set -eu/{/^set -eu/d; s/^# \{0,1\}//; p}' "$0"; exit 0 ;;
    --guest) guest=$2; shift 2 ;;
    --stick) sticks+=("$2"); shift 2 ;;
    --cli) cli=$2; shift 2 ;;
    --host) host_script=$2; shift 2 ;;
    --cache) cache=$2; shift 2 ;;
    --log) log=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --accel) accel=$2; shift 2 ;;
    --kernel) kernel=$2; shift 2 ;;
    --append) append=$2; shift 2 ;;
    *) echo "qemu-run: unknown argument: $1" >&2; exit 2 ;;
  esac
done
[ -n "$guest" ] || { echo "qemu-run: --guest SCRIPT is required" >&2; exit 2; }
[ -f "$guest" ] || { echo "qemu-run: guest script not found: $guest" >&2; exit 2; }
[ -z "$host_script" ] || [ -f "$host_script" ] || { echo "qemu-run: host script not found: $host_script" >&2; exit 2; }
case "$timeout" in '' | *[!0-9]*) echo "qemu-run: --timeout wants whole seconds" >&2; exit 2 ;; esac
for s in ${sticks[@]+"${sticks[@]}"}; do
  [ -f "$s" ] || { echo "qemu-run: stick image not found: $s" >&2; exit 2; }
done

skip() {
  echo "qemu-run: SKIP: $*"
  exit 77
}

qemu=$(command -v qemu-system-x86_64 || true)
[ -n "$qemu" ] || skip "qemu-system-x86_64 is not installed (package qemu-system-x86)"
for tool in cpio modprobe socat; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
if [ -z "$kernel" ]; then
  # The newest packaged kernel that has its modules installed.
  while read -r k; do
    [ -d "/lib/modules/${k#/boot/vmlinuz-}" ] && kernel=$k
  done < <(printf '%s\n' /boot/vmlinuz-* | sort -V)
  [ -n "$kernel" ] || skip "no kernel in /boot with modules (package linux-image-amd64)"
fi
[ -r "$kernel" ] || skip "kernel image $kernel is not readable by this user"
kver=${kernel##*/vmlinuz-}

case "$accel" in
  auto) if [ ! -r /dev/kvm ] || [ ! -w /dev/kvm ]; then accel=tcg; fi ;;
  kvm | tcg) ;;
  *) echo "qemu-run: --accel wants auto, kvm or tcg" >&2; exit 2 ;;
esac

base=$("$here/build-initramfs.sh" --kver "$kver" --cache "$cache" ${cli:+--cli "$cli"}) ||
  { echo "qemu-run: building the initramfs failed" >&2; exit 125; }

# Short paths: a Unix socket path must stay under 108 bytes.
run=$(mktemp -d "${TMPDIR:-/tmp}/brevan-qemu.XXXXXX")
qemu_pid=""
host_pid=""
stop_qemu() {
  [ -n "$qemu_pid" ] || return 0
  kill -TERM "$qemu_pid" 2>/dev/null || true
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    kill -0 "$qemu_pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -KILL "$qemu_pid" 2>/dev/null || true
  wait "$qemu_pid" 2>/dev/null || true
  qemu_pid=""
}
# shellcheck disable=SC2317 # called from the trap
cleanup() {
  if [ -n "$host_pid" ]; then kill "$host_pid" 2>/dev/null || true; fi
  stop_qemu
  rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The guest script rides in a second archive appended to the cached one.
mkdir -p "$run/overlay/guest"
cp "$guest" "$run/overlay/guest/run.sh"
(cd "$run/overlay" && find . | LC_ALL=C sort | cpio -o -H newc --quiet --owner=0:0) >"$run/overlay.cpio"
cat "$base" "$run/overlay.cpio" >"$run/initrd.cpio"

serial=$run/serial.log
monitor=$run/monitor.sock
# The guest stops itself a little before the host would cut it off, so a hung guest script
# still leaves an orderly console behind.
guest_deadline=$((timeout > 20 ? timeout - 5 : timeout))
# shellcheck disable=SC2054 # commas inside QEMU option values
base_args=(-name brevan-kernel-test -nodefaults -no-user-config -display none -no-reboot
  -machine pc -m 384 -smp 1
  -kernel "$kernel" -initrd "$run/initrd.cpio"
  -append "console=ttyS0 quiet loglevel=3 panic=-1 brevan.deadline=$guest_deadline $append"
  -serial "file:$serial"
  -monitor "unix:$monitor,server=on,wait=off"
  -device qemu-xhci,id=xhci)
i=0
for s in ${sticks[@]+"${sticks[@]}"}; do
  base_args+=(-drive "if=none,id=stick$i-drive,format=raw,file=$s"
    -device "usb-storage,bus=xhci.0,id=stick$i,drive=stick$i-drive,removable=on")
  i=$((i + 1))
done


# The host script starts with each boot, so that after a failed KVM start it follows the
# guest that really runs.
start_host_script() {
  [ -n "$host_script" ] || return 0
  local i=0 s
  for s in ${sticks[@]+"${sticks[@]}"}; do
    export "BREVAN_STICK$i=$s"
    i=$((i + 1))
  done
  BREVAN_MONITOR=$monitor BREVAN_SERIAL_LOG=$serial BREVAN_TESTS=$here \
    bash -c 'set -eu; . "$BREVAN_TESTS/monitor.sh"; . "$0"' "$host_script" &
  host_pid=$!
}

stop_host_script() {
  [ -n "$host_pid" ] || return 0
  kill "$host_pid" 2>/dev/null || true
  wait "$host_pid" 2>/dev/null || true
  host_pid=""
}

# boot ACCEL PROBE_SECONDS: runs QEMU until it exits or the time bound passes. With a probe
# time, a guest whose init has not said it is up by then is taken as a failed start of the
# accelerator (some hosts offer /dev/kvm but cannot run this kernel under it): returns 3.
# Otherwise returns 0 when QEMU ended by itself and 1 when it was cut at the bound.
boot() {
  local cpu=max
  [ "$1" = kvm ] && cpu=host
  : >"$serial"
  rm -f "$monitor"
  start=$(date +%s%N)
  # The death signal ties QEMU to this shell: should the shell itself be killed outright,
  # its QEMU goes with it.
  setpriv --pdeathsig KILL "$qemu" "${base_args[@]}" -accel "$1" -cpu "$cpu" 2>"$run/qemu.err" &
  qemu_pid=$!
  start_host_script
  local now probe_end=$(($(date +%s) + $2)) deadline=$(($(date +%s) + timeout))
  while kill -0 "$qemu_pid" 2>/dev/null; do
    now=$(date +%s)
    if [ "$2" -gt 0 ] && [ "$now" -ge "$probe_end" ] && ! grep -q '@@brevan-guest-up@@' "$serial"; then
      stop_qemu
      stop_host_script
      return 3
    fi
    if [ "$now" -ge "$deadline" ]; then
      stop_qemu
      return 1
    fi
    sleep 0.1
  done
  wait "$qemu_pid" 2>/dev/null || true
  qemu_pid=""
  if [ "$2" -gt 0 ] && ! grep -q '@@brevan-guest-up@@' "$serial"; then
    stop_host_script
    return 3
  fi
  return 0
}

# One run finds out whether KVM can boot this kernel here; later runs read the verdict.
kvm_note=$cache/kvm-unusable
kvm_host="$(uname -r) $("$qemu" --version | head -n 1) $kver"
if [ "$accel" = auto ]; then
  if [ -f "$kvm_note" ] && [ "$(cat "$kvm_note")" = "$kvm_host" ]; then
    accel=tcg
    echo "qemu-run: KVM is known not to boot this kernel on this host ($kvm_note); using TCG"
  else
    accel=kvm-probe
  fi
fi


timed_out=0
case "$accel" in
  kvm-probe)
    echo "qemu-run: kernel $kver, trying KVM, sticks: ${sticks[*]:-none}"
    rc=0
    boot kvm 10 || rc=$?
    if [ "$rc" = 3 ]; then
      echo "qemu-run: KVM did not bring the guest up; falling back to TCG"
      sed 's/^/qemu-run:   /' "$run/qemu.err"
      echo "$kvm_host" >"$kvm_note"
      accel=tcg
      boot tcg 0 || timed_out=1
    else
      accel=kvm
      [ "$rc" = 0 ] || timed_out=1
    fi
    ;;
  *)
    echo "qemu-run: kernel $kver, accelerator $accel, sticks: ${sticks[*]:-none}"
    boot "$accel" 0 || timed_out=1
    ;;
esac
elapsed_ms=$((($(date +%s%N) - start) / 1000000))

host_rc=0
if [ -n "$host_pid" ]; then
  # A host script still waiting for the guest after it ended would wait in vain.
  for _ in $(seq 50); do
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$host_pid" 2>/dev/null; then
    echo "qemu-run: the host script was still running when the guest ended; stopped it"
    stop_host_script
    host_rc=1
  else
    wait "$host_pid" || host_rc=$?
    host_pid=""
  fi
fi

echo "----- guest console -----"
tr -d '\r' <"$serial"
echo "-------------------------"
[ -n "$log" ] && cp "$serial" "$log"
if [ -s "$run/qemu.err" ]; then
  echo "qemu-run: QEMU said:"
  cat "$run/qemu.err"
fi

if [ "$timed_out" = 1 ]; then
  echo "qemu-run: FAIL: no result within ${timeout}s; QEMU killed"
  exit 124
fi
status=$(sed -n 's/.*@@brevan-guest-status=\([0-9]*\)@@.*/\1/p' "$serial" | tail -n 1)
if [ -z "$status" ] && grep -q '@@guest deadline' "$serial"; then
  echo "qemu-run: FAIL: the guest script did not finish within ${guest_deadline}s"
  exit 124
fi
if [ -z "$status" ]; then
  echo "qemu-run: FAIL: the guest never reported a status (see the console above)"
  exit 125
fi
echo "qemu-run: guest status $status after ${elapsed_ms} ms (boot to result, $accel)"
if [ "$host_rc" != 0 ]; then
  echo "qemu-run: FAIL: host script exited with $host_rc"
  [ "$status" != 0 ] || status=1
fi
exit "$status"
