#!/bin/sh
# Makes a sparse raw image that stands in for a memory card whose firmware has been knocked:
# the tag sector holds a controller identification code (bytes 0..13) and a sub-type (byte 19).
#
# usage: make-card-image.sh OUT SIZE_MIB CODE [SUBTYPE_HEX [BLOCK]]
#
# The tag sector sits at card address 0x7800. A card whose last block address is at most
# 0x400000 is addressed in bytes (unit 512), so the sector is block 0x3C; a larger card is
# addressed in blocks (unit 1), so it is block 0x7800. BLOCK plants the code elsewhere instead,
# for cards that must not be identified.
set -eu
[ $# -ge 3 ] || { echo "usage: make-card-image.sh OUT SIZE_MIB CODE [SUBTYPE_HEX [BLOCK]]" >&2; exit 2; }
out=$1 mib=$2 code=$3 subtype=${4:-00} at=${5:-}
case "$mib" in '' | *[!0-9]*) echo "make-card-image: size must be whole MiB: $mib" >&2; exit 2 ;; esac
[ "${#code}" -eq 14 ] || { echo "make-card-image: code must be 14 characters: '$code'" >&2; exit 2; }
case "$subtype" in [0-9a-fA-F][0-9a-fA-F]) ;; *) echo "make-card-image: sub-type must be two hex digits: $subtype" >&2; exit 2 ;; esac

last_lba=$((mib * 2048 - 1))
if [ "$last_lba" -le $((0x400000)) ]; then unit=512; else unit=1; fi
lba=$((0x7800 / unit))
if [ -n "$at" ]; then
  lba=$((at))
  [ "$lba" -le "$last_lba" ] || { echo "make-card-image: block $at is past the end" >&2; exit 2; }
fi

rm -f "$out"
truncate -s "${mib}M" "$out"
printf '%s' "$code" | dd of="$out" bs=1 seek=$((lba * 512)) conv=notrunc status=none
# shellcheck disable=SC2059 # the format is built from a checked hex pair on purpose
printf "\\$(printf '%03o' "0x$subtype")" | dd of="$out" bs=1 seek=$((lba * 512 + 19)) conv=notrunc status=none
echo "$out: ${mib} MiB, last block $last_lba, unit $unit, code $code at block $lba, sub-type 0x$subtype"
