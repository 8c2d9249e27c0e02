# Timing helpers for the benchmark guest scripts (sourced after guest-lib.sh; busybox sh).
# Busybox date has no sub-second field, so time comes from /proc/uptime in hundredths of a
# second. A span shorter than that is still measured without bias when many are added up: where
# a span starts within a tick is a matter of chance.

# now_cs: sets NOW to the hundredths of a second since boot, without starting a process.
now_cs() {
  read -r up _ </proc/uptime
  # "1" before the two decimals keeps a leading zero from reading as octal.
  NOW=$((${up%.*} * 100 + 1${up#*.} - 100))
}

# timed COMMAND...: runs COMMAND with its output thrown away; sets SPENT to the hundredths it
# took and returns COMMAND's status.
timed() {
  now_cs
  t0=$NOW
  "$@" >/dev/null 2>&1
  rc=$?
  now_cs
  SPENT=$((NOW - t0))
  return $rc
}

# result NAME VALUE...: one result line for the host to collect.
result() {
  echo "@@bench $*"
}

# The address layout the host asked for (see run.sh): with "fixed", every program started from
# here on is loaded without address randomization.
if [ "${BENCH_LAYOUT:-randomized}" = fixed ]; then
  echo 0 >/proc/sys/kernel/randomize_va_space || die "cannot turn address randomization off"
fi
