#!/bin/bash
# Soak: the headless `watch` and the desktop program (offscreen) side by side, each on a simulated
# reader into which a card is inserted and from which it is removed every two seconds, for ten
# minutes. At that pace the card is gone before the detection starts (it waits three passes after
# an arrival), so arrivals and removals are what is exercised; a longer --period (8) lets every
# insertion run the whole detection to its verdict. Every ten seconds the resident memory (VmRSS) and the open descriptors of each are
# sampled from /proc; at the end the first and the last minute are compared. Both programs are
# started as a user starts them: the desktop program from where it was built, so that it copies
# itself into its working folder (under a private TMPDIR) and the copy is the process sampled.
#
# usage: bench/soak/soak.sh [--cli FILE] [--gui FILE] [--seconds N] [--period N] [--out DIR]
# Defaults: build/bin/brevan-inside-cli, build/bin/brevan-inside, 600 s, a change every 2 s,
# build/soak.
# The samples go to OUT/watch.tsv and OUT/desktop.tsv (seconds, VmRSS KiB, descriptors).
# Exit status 1 when either program ended early or grew from the first minute to the last.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
cli=$top/build/bin/brevan-inside-cli
gui=$top/build/bin/brevan-inside
seconds=600
period=2
out=$top/build/soak
while [ $# -gt 0 ]; do
  case "$1" in
    --cli) cli=$2; shift 2 ;;
    --gui) gui=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --period) period=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    -h | --help) sed -n '2,/^set -eu/{/^set -eu/d; s/^# \{0,1\}//; p}' "$0"; exit 0 ;;
    *) echo "soak: unknown argument: $1" >&2; exit 2 ;;
  esac
done
for n in "$seconds" "$period"; do
  case "$n" in '' | *[!0-9]* | 0) echo "soak: --seconds and --period want whole seconds" >&2; exit 2 ;; esac
done
[ "$seconds" -ge 120 ] || { echo "soak: --seconds must be at least 120 (a first and a last minute)" >&2; exit 2; }
for program in "$cli" "$gui"; do
  [ -x "$program" ] || { echo "soak: no program at $program (build it first)" >&2; exit 2; }
done
mkdir -p "$out"
temp=$(mktemp -d "${TMPDIR:-/tmp}/brevan-soak.XXXXXX")
watch_pid="" desktop_pid="" starter_pid=""
cleanup() {
  for pid in $watch_pid $desktop_pid $starter_pid; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$temp"
}
trap cleanup EXIT

# A card goes in after one period, out after two, in after three, ... until a little beyond the
# end.
script=""
n=1
while [ $((n * period)) -le $((seconds + 10)) ]; do
  if [ $((n % 2)) = 1 ]; then step="$((n * period)) insert brevan"; else step="$((n * period)) remove"; fi
  script="${script:+$script; }$step"
  n=$((n + 1))
done

"$cli" --sim empty --sim-script "$script" watch >"$out/watch.out" 2>&1 &
watch_pid=$!
TMPDIR=$temp QT_QPA_PLATFORM=offscreen BREVAN_INSTANCE_NAME="brevan-soak-$$" \
  "$gui" --sim empty --sim-script "$script" >"$out/desktop.out" 2>&1 &
starter_pid=$!
copy=$temp/ZIDI/brevan-inside
for _ in $(seq 100); do
  for p in /proc/[0-9]*; do
    if [ "$(readlink "$p/exe" 2>/dev/null)" = "$copy" ]; then desktop_pid=${p#/proc/}; break 2; fi
  done
  sleep 0.1
done
[ -n "$desktop_pid" ] || { echo "soak: the desktop program did not start its working copy"; exit 1; }

sample() { # PID: "VmRSS-KiB descriptors", or nothing when the process is gone
  local rss
  rss=$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$1/status" 2>/dev/null) || return 0
  [ -n "$rss" ] || return 0
  echo "$rss $(find "/proc/$1/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)"
}
printf 'seconds\trss_kib\tfds\n' >"$out/watch.tsv"
printf 'seconds\trss_kib\tfds\n' >"$out/desktop.tsv"
echo "soak: watch pid $watch_pid, desktop pid $desktop_pid, $seconds s, card in/out every $period s"
start=$(date +%s)
elapsed=0
while [ "$elapsed" -le "$seconds" ]; do
  for which in watch desktop; do
    if [ "$which" = watch ]; then pid=$watch_pid; else pid=$desktop_pid; fi
    s=$(sample "$pid")
    if [ -z "$s" ]; then
      echo "soak: FAIL: $which ended after ${elapsed} s"
      tail -n 5 "$out/$which.out"
      exit 1
    fi
    printf '%s\t%s\t%s\n' "$elapsed" "${s% *}" "${s#* }" >>"$out/$which.tsv"
  done
  sleep $((start + elapsed + 10 - $(date +%s) > 0 ? start + elapsed + 10 - $(date +%s) : 0))
  elapsed=$((elapsed + 10))
done
echo "soak: watch printed $(grep -c . "$out/watch.out") changes of the verdict window"

# First minute against last minute: the largest value of each; flat when the last minute holds
# no more descriptors than the first and its memory grew by less than 5% (allocator slack).
status=0
for which in watch desktop; do
  awk -v name="$which" -v last_from=$((seconds - 60)) '
    NR == 1 { next }
    $1 < 60 { if ($2 > r1) r1 = $2; if ($3 > f1) f1 = $3 }
    $1 > last_from { if ($2 > r2) r2 = $2; if ($3 > f2) f2 = $3 }
    END {
      flat = (f2 <= f1 && r2 <= r1 * 1.05)
      printf "%s: VmRSS first minute %d KiB, last minute %d KiB (%+.1f%%); descriptors %d, %d: %s\n",
        name, r1, r2, (r2 - r1) * 100.0 / r1, f1, f2, flat ? "flat" : "GROWS"
      exit flat ? 0 : 1
    }' "$out/$which.tsv" || status=1
done
exit "$status"
