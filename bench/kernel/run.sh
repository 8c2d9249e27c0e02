#!/bin/sh
# Benchmarks of the headless front end on the real kernel (the QEMU bed of tests/kernel), each
# against its sg3-utils peer in the same guest run:
#   throughput  `read` of 64 MiB in 64 KiB chunks against sg_dd with 128-sector transfers
#   latency     `capacity` against sg_readcap, `inquiry` against sg_inq
#   probe       `probe` against f3probe on a wrapping scsi_debug disk: time, writes, memory
# Prints each round and a summary; ratios are taken within one guest run. Under TCG (no usable
# KVM) the absolute figures are those of an emulated machine; the ratios are what counts.
#
# Each benchmark runs in two guests that differ in one setting, for the reason that follows:
#   randomized  programs are loaded at random addresses, as the system does by default
#   fixed       address randomization is off in the guest, for every program alike
# The emulator keeps the machine code it translated, found again by the address it ran at, so a
# program loaded where it ran before reuses its translation, while one loaded at a new random
# address has all of its code translated again, at every start. A real processor has no such
# step. Under TCG the randomized figure therefore charges each start for the amount of code it
# touches many times over, and the fixed one is the nearer to what a real machine shows.
#
# usage: bench/kernel/run.sh [--cli FILE] [--cache DIR] [--work DIR] [--rounds N]
#                            [--batch N] [--layout randomized|fixed|both]
#                            [throughput|latency|probe]...
# Defaults: build/bin/brevan-inside-cli, build/kernel-cache, build/bench-kernel, 5 rounds, 20
# turns per latency round, both layouts, all three benchmarks.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
cli=$top/build/bin/brevan-inside-cli
cache=$top/build/kernel-cache
work=$top/build/bench-kernel
rounds=5
batch=20
layouts="randomized fixed"
which=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cli) cli=$2; shift 2 ;;
    --cache) cache=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --batch) batch=$2; shift 2 ;;
    --layout)
      case "$2" in
        randomized | fixed) layouts=$2 ;;
        both) layouts="randomized fixed" ;;
        *) echo "bench/kernel: --layout takes randomized, fixed or both" >&2; exit 2 ;;
      esac
      shift 2 ;;
    throughput | latency | probe) which="$which $1"; shift ;;
    -h | --help) sed -n '2,/^set -eu/{/^set -eu/d; s/^# \{0,1\}//; p}' "$0"; exit 0 ;;
    *) echo "bench/kernel: unknown argument: $1" >&2; exit 2 ;;
  esac
done
for n in "$rounds" "$batch"; do
  case "$n" in '' | *[!0-9]* | 0) echo "bench/kernel: --rounds and --batch want a count" >&2; exit 2 ;; esac
done
[ -x "$cli" ] || { echo "bench/kernel: no front end at $cli (build it first)" >&2; exit 2; }
[ -n "$which" ] || which="throughput latency probe"
mkdir -p "$work"

# The guest gets one script: the benchmark with the timing helpers and its settings in place of
# the line that sources them.
guest_script() { # NAME LAYOUT
  {
    echo "BENCH_ROUNDS=$rounds BENCH_BATCH=$batch BENCH_LAYOUT=$2"
    sed -e "/^\. \/guest\/bench-lib.sh\$/{r $here/bench-lib.sh" -e 'd}' "$here/$1.sh"
  } >"$work/$1-$2.sh"
}

# shellcheck disable=SC2317 # called by name below
summarise_throughput() {
  awk '
    $2 == "setup" { print "setup:", substr($0, index($0, $3)) }
    $2 == "round" {
      for (i = 4; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
      cli = v["bytes"] / (v["cli_cs"] / 100) / 1e6
      sg = v["bytes"] / (v["sg_dd_cs"] / 100) / 1e6
      printf "round %d: brevan-inside-cli read %.1f MB/s, sg_dd %.1f MB/s, ratio %.3f\n", $3, cli, sg, cli / sg
      n++; sum_cli += v["cli_cs"]; sum_sg += v["sg_dd_cs"]; bytes = v["bytes"]
      r[n] = cli / sg
    }
    $2 == "sg_dd-own" { print "sg_dd, its own timing of one more run:", substr($0, index($0, $3)) }
    END {
      if (n == 0) { print "no rounds were measured"; exit 1 }
      # The median ratio of the rounds (a simple sort of the few values).
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (r[j] < r[i]) { t = r[i]; r[i] = r[j]; r[j] = t }
      med = n % 2 ? r[(n + 1) / 2] : (r[n / 2] + r[n / 2 + 1]) / 2
      printf "all rounds: brevan-inside-cli read %.1f MB/s, sg_dd %.1f MB/s; ratio of totals %.3f, median ratio %.3f (goal >= 0.95)\n",
        n * bytes / (sum_cli / 100) / 1e6, n * bytes / (sum_sg / 100) / 1e6, sum_sg / sum_cli, med
    }'
}

# shellcheck disable=SC2317 # called by name below
summarise_latency() {
  awk -v batch="$batch" '
    $2 == "setup" { print "setup:", substr($0, index($0, $3)) }
    $2 == "round" {
      for (i = 4; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
      printf "round %d: capacity %.1f ms, sg_readcap %.1f ms (%.2fx); inquiry %.1f ms, sg_inq %.1f ms (%.2fx)\n", $3,
        v["capacity_cs"] * 10 / batch, v["sg_readcap_cs"] * 10 / batch, v["capacity_cs"] / v["sg_readcap_cs"],
        v["inquiry_cs"] * 10 / batch, v["sg_inq_cs"] * 10 / batch, v["inquiry_cs"] / v["sg_inq_cs"]
      n++; cap += v["capacity_cs"]; rc += v["sg_readcap_cs"]; inq += v["inquiry_cs"]; si += v["sg_inq_cs"]
    }
    END {
      if (n == 0) { print "no rounds were measured"; exit 1 }
      c = n * batch
      printf "all rounds (%d runs each): capacity %.1f ms vs sg_readcap %.1f ms: %.2fx; inquiry %.1f ms vs sg_inq %.1f ms: %.2fx (goal <= 1.2x)\n",
        c, cap * 10 / c, rc * 10 / c, cap / rc, inq * 10 / c, si * 10 / c, inq / si
    }'
}

# shellcheck disable=SC2317 # called by name below
summarise_probe() {
  awk '
    $2 == "setup" { print "setup:", substr($0, index($0, $3)) }
    $2 == "round" {
      for (i = 4; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
      # f3probe counts 512-byte sectors through the block layer; the probe counts 512-byte blocks.
      printf "round %d: f3probe %.1f s, %d written, %d read, %d KiB, answer %s\n", $3,
        v["f3_cs"] / 100, v["f3_written"], v["f3_read"], v["f3_kib"], v["f3_answer"]
      printf "         probe   %.1f s, %d written, %d read, %d KiB, %s, real %s blocks, restored %s\n",
        v["probe_cs"] / 100, v["probe_written"], v["probe_read"], v["probe_kib"], v["probe_kind"],
        v["probe_real"], v["probe_restored"]
      n++; ft += v["f3_cs"]; pt += v["probe_cs"]; fw += v["f3_written"]; pw += v["probe_written"]
      if (v["probe_kib"] > pm) pm = v["probe_kib"]
    }
    END {
      if (n == 0) { print "no rounds were measured"; exit 1 }
      printf "all rounds: time ratio probe/f3probe %.3f, writes ratio %.3f (goals <= 0.25); probe peak memory %d KiB (goal < 65536)\n",
        pt / ft, fw ? pw / fw : 0, pm
    }'
}

status=0
for name in $which; do
  for layout in $layouts; do
    run=$name-$layout
    guest_script "$name" "$layout"
    echo "== $name, $layout addresses"
    rc=0
    "$top/tests/kernel/run-case.sh" "$work/$run.sh" "$work/$run" --cache "$cache" --cli "$cli" \
      >"$work/$run.log" 2>&1 || rc=$?
    grep -E '^qemu-run: (kernel|KVM|guest status)' "$work/$run.log" || true
    if [ "$rc" != 0 ]; then
      echo "bench/kernel: the $run run failed (status $rc); its log: $work/$run.log"
      grep -E '^not ok' "$work/$run.log" || true
      status=1
      continue
    fi
    grep '^@@bench ' "$work/$run.log" | "summarise_$name" || status=1
  done
done
exit "$status"
