#!/bin/sh
# Builds the base initramfs of the real-kernel tests and keeps it in a cache folder:
# busybox, the kernel modules of the USB storage path (plus scsi_debug for fault injection and
# ext4 for a file system mounted from a test disk),
# the guest init and helper library, the SCSI tools the cases and benchmarks compare against
# (sg_dd, sg_readcap, sg_inq, package sg3-utils) when the host has them, and optionally the
# headless front end, the reader query helper when it sits beside it, and setcap to give that
# helper its capability; every program comes with exactly the shared libraries it links. The cache key is a hash over every input, so a changed module,
# binary or script gives a new archive; an unchanged set reuses the old one.
#
# usage: build-initramfs.sh --kver VERSION --cache DIR [--cli FILE]
# prints the path of the archive (an uncompressed newc cpio) on stdout.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
kver=""
cache=""
cli=""
while [ $# -gt 0 ]; do
  case "$1" in
    --kver) kver=$2; shift 2 ;;
    --cache) cache=$2; shift 2 ;;
    --cli) cli=$2; shift 2 ;;
    *) echo "build-initramfs: unknown argument: $1" >&2; exit 2 ;;
  esac
done
[ -n "$kver" ] || { echo "build-initramfs: --kver is required" >&2; exit 2; }
[ -n "$cache" ] || { echo "build-initramfs: --cache is required" >&2; exit 2; }

busybox=$(command -v busybox || true)
[ -n "$busybox" ] || { echo "build-initramfs: busybox not found (package busybox-static)" >&2; exit 2; }
if ldd "$busybox" >/dev/null 2>&1; then
  echo "build-initramfs: $busybox is dynamically linked; install busybox-static" >&2
  exit 2
fi
[ -z "$cli" ] || [ -x "$cli" ] || { echo "build-initramfs: front end not executable: $cli" >&2; exit 2; }
helper=""
setcap=""
if [ -n "$cli" ] && [ -x "$(dirname "$cli")/brevan-inside-query" ]; then
  helper=$(dirname "$cli")/brevan-inside-query
  for candidate in "$(command -v setcap || true)" /usr/sbin/setcap /sbin/setcap; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then
      setcap=$candidate
      break
    fi
  done
fi
# The peer tools go in whole or not at all; a case that needs them says so when they are missing.
sgtools=""
for tool in sg_dd sg_readcap sg_inq; do
  path=$(command -v "$tool" || true)
  if [ -z "$path" ]; then
    echo "build-initramfs: $tool not found (package sg3-utils); the guest gets no SCSI tools" >&2
    sgtools=""
    break
  fi
  sgtools="$sgtools $path"
done
# f3probe (package f3), the peer of the capacity probe's benchmark, goes in beside them when it is
# there.
f3probe=$(command -v f3probe || true)
[ -z "$sgtools" ] || [ -z "$f3probe" ] || sgtools="$sgtools $f3probe"
moddir=/lib/modules/$kver
[ -f "$moddir/modules.dep" ] || { echo "build-initramfs: no modules for kernel $kver in $moddir" >&2; exit 2; }

# The modules the guest needs, in load order, dependencies first.
wanted="xhci_pci usb_storage sd_mod scsi_debug ext4"
modlist=$(mktemp)
libs=$(mktemp)
trap 'rm -f "$modlist" "$libs"' EXIT
for m in $wanted; do
  modprobe -S "$kver" --show-depends "$m" >>"$modlist.raw" ||
    { echo "build-initramfs: module $m missing for $kver" >&2; rm -f "$modlist.raw"; exit 2; }
done
# "insmod /path/x.ko [params]" lines; keep the first occurrence of each path.
awk '$1 == "insmod" && !seen[$2]++ { print $2 }' "$modlist.raw" >"$modlist"
rm -f "$modlist.raw"

# Shared libraries of the programs as the dynamic loader resolves them (plus the loader), and
# libudev, which the front end loads itself when it first watches for devices.
udevlib=""
if [ -n "$cli" ]; then
  udevlib=$("$(command -v ldconfig || echo /sbin/ldconfig)" -p | awk '$1 == "libudev.so.1" && /x86-64/ { print $NF; exit }')
  [ -n "$udevlib" ] || { echo "build-initramfs: libudev.so.1 not found (package libudev1)" >&2; exit 2; }
fi
{
  [ -z "$cli" ] || ldd "$cli"
  [ -z "$udevlib" ] || { echo "$udevlib"; ldd "$udevlib"; }
  [ -z "$helper" ] || ldd "$helper"
  [ -z "$setcap" ] || ldd "$setcap"
  for tool in $sgtools; do
    ldd "$tool"
  done
} | awk '
  $2 == "=>" && $3 ~ /^\// { print $3 }
  $1 ~ /^\// { print $1 }' | sort -u >"$libs"

key=$( {
  sha256sum "$0" "$here/init.sh" "$here/guest-lib.sh" "$busybox"
  xargs sha256sum <"$modlist"
  [ -z "$cli" ] || sha256sum "$cli"
  [ -z "$helper" ] || sha256sum "$helper"
  [ -z "$setcap" ] || sha256sum "$setcap"
  # shellcheck disable=SC2086 # a list of paths without blanks
  [ -z "$sgtools" ] || sha256sum $sgtools
  [ ! -s "$libs" ] || xargs sha256sum <"$libs"
  echo "$kver"
} | sha256sum | cut -c1-16)

mkdir -p "$cache"
out="$cache/initramfs-$key.cpio"
exec 9>"$cache/.lock"
flock 9
if [ -s "$out" ]; then
  echo "$out"
  exit 0
fi

root=$(mktemp -d "$cache/root.XXXXXX")
trap 'rm -f "$modlist" "$libs"; rm -rf "$root"' EXIT
mkdir -p "$root/bin" "$root/dev" "$root/proc" "$root/sys" "$root/tmp" "$root/lib/modules" \
  "$root/usr/bin" "$root/etc" "$root/lib/brevan-test"
cp "$busybox" "$root/bin/busybox"
ln -s busybox "$root/bin/sh"
cp "$here/init.sh" "$root/init"
chmod 755 "$root/init"
cp "$here/guest-lib.sh" "$root/lib/brevan-test/guest-lib.sh"
: >"$root/etc/modules.order"
while read -r ko; do
  cp "$ko" "$root/lib/modules/"
  basename "$ko" >>"$root/etc/modules.order"
done <"$modlist"
if [ -n "$cli" ]; then
  cp "$cli" "$root/usr/bin/brevan-inside-cli"
  [ -z "$helper" ] || cp "$helper" "$root/usr/bin/brevan-inside-query"
  [ -z "$setcap" ] || cp "$setcap" "$root/bin/setcap"
fi
for tool in $sgtools; do
  cp "$tool" "$root/usr/bin/"
done
while read -r lib; do
  mkdir -p "$root$(dirname "$lib")"
  cp -L "$lib" "$root$lib"
done <"$libs"
(cd "$root" && find . | LC_ALL=C sort | cpio -o -H newc --quiet --owner=0:0) >"$out.tmp"
mv "$out.tmp" "$out"
# Older archives are of no further use.
for old in "$cache"/initramfs-*.cpio; do
  [ "$old" = "$out" ] || rm -f "$old"
done
echo "$out"
