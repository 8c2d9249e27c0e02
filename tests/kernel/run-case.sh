#!/bin/sh
# Runs one real-kernel case: makes the card images its guest script asks for, then boots the
# guest with them through qemu-run.sh.
#
# usage: run-case.sh CASE_SCRIPT WORK_DIR [qemu-run.sh options...]
#
# A case script declares what it needs in header lines:
#   # stick: SIZE_MIB CODE [SUBTYPE_HEX [BLOCK]]   one per stick, attached in this order;
#                                                  CODE "-" leaves the image blank
#   # plug: SIZE_MIB CODE [SUBTYPE_HEX [BLOCK]]    an image made but not attached at boot, for
#                                                  the host script to plug in later: the N-th
#                                                  one's path is in BREVAN_PLUGN
#   # timeout: SECONDS                             bound of the run (default 180)
# A file CASE.host next to the script, if present, runs on the host beside the guest
# (see qemu-run.sh --host and monitor.sh).
set -eu
[ $# -ge 2 ] || { echo "usage: run-case.sh CASE_SCRIPT WORK_DIR [qemu-run.sh options...]" >&2; exit 2; }
case_script=$1 work=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$case_script" ] || { echo "run-case: no case script $case_script" >&2; exit 2; }
name=$(basename "$case_script" .sh)
mkdir -p "$work"

set --  "$@" --guest "$case_script" --log "$work/$name.console.log"
make_image() { # IMAGE SIZE_MIB CODE [SUBTYPE_HEX [BLOCK]]
  if [ "$3" = "-" ]; then
    rm -f "$1"
    truncate -s "${2}M" "$1"
  else
    "$here/make-card-image.sh" "$1" "$2" "$3" "${4:-00}" ${5:+"$5"}
  fi
}
n=0
# The header lines are read with a here-document so that the positional list built here
# survives (a pipe would run the loop in a subshell).
while read -r size code subtype block; do
  [ -n "$size" ] || continue
  image=$work/$name-stick$n.img
  make_image "$image" "$size" "$code" "$subtype" "$block"
  set -- "$@" --stick "$image"
  n=$((n + 1))
done <<LIST
$(sed -n 's/^# stick: *//p' "$case_script")
LIST
n=0
while read -r size code subtype block; do
  [ -n "$size" ] || continue
  image=$work/$name-plug$n.img
  make_image "$image" "$size" "$code" "$subtype" "$block"
  # qemu-run.sh passes its environment on to the host script.
  export "BREVAN_PLUG$n=$image"
  n=$((n + 1))
done <<LIST
$(sed -n 's/^# plug: *//p' "$case_script")
LIST
timeout=$(sed -n 's/^# timeout: *\([0-9]*\).*/\1/p' "$case_script" | head -n 1)
set -- "$@" --timeout "${timeout:-180}"
host=${case_script%.sh}.host
[ ! -f "$host" ] || set -- "$@" --host "$host"
exec "$here/qemu-run.sh" "$@"
