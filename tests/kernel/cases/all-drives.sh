# Every drive at once on the real kernel: three sticks, two with planted codes and one plain.
# `detect --all` gives the three verdicts; it is timed against one `detect` of each stick in the
# same run (the figures go to the console). Then `watch --all` follows the Brevan stick being
# pulled (all-drives.host) while the others are identified: the plain stick's sequence runs
# three attempts, so it is usually still under way when the first stick goes.
# stick: 1024 20101K07_00001 00
# stick: 4096 23107K07_00002 aa
# stick: 2048 -
# timeout: 400
# shellcheck source-path=SCRIPTDIR source=../guest-lib.sh
. /lib/brevan-test/guest-lib.sh
require_cli
wait_for_disks 3
brevan=$(disk_with_sectors 2097152)
qj=$(disk_with_sectors 8388608)
plain=$(disk_with_sectors 4194304)

# Hundredths of a second since boot.
uptime_cs() { cut -d' ' -f1 /proc/uptime | tr -d .; }

# drive_field DRIVE KEY: KEY of DRIVE's object in OUT.
drive_field() {
  (OUT=$(printf '%s\n' "$OUT" | grep "\"drive\":\"$1\""); json_field "$2")
}

# timed RESULT_VAR ARGS...: runs the front end through `cli`, keeping the hundredths of a second
# it took in RESULT_VAR.
timed() {
  var=$1
  shift
  start=$(uptime_cs)
  cli "$@"
  eval "$var=$(($(uptime_cs) - start))"
}

# Three rounds, each a `detect` of every stick on its own and then `detect --all` over the three.
# The batch is bound by its slowest card (the plain stick: three attempts of the sequence), so
# `detect --all` is set against one `detect` of that stick, and against the three in a row.
slowest_total=0 row_total=0 all_total=0
for round in 1 2 3; do
  timed t_brevan --json detect "$brevan"
  expect_eq "round $round: $brevan alone" "$(json_field verdict)" "Brevan"
  timed t_qj --json detect "$qj"
  expect_eq "round $round: $qj alone" "$(json_field verdict)" "QJ"
  timed t_plain --json detect "$plain"
  expect_eq "round $round: $plain alone" "$(json_field verdict)/$(json_field tagResult)" "not Brevan/8"

  timed t_all --json detect --all
  expect_rc "round $round: detect --all" 0
  expect_eq "round $round: $brevan" "$(drive_field "$brevan" verdict)/$(drive_field "$brevan" index)" "Brevan/1"
  expect_eq "round $round: $qj" "$(drive_field "$qj" verdict)/$(drive_field "$qj" index)" "QJ/18"
  expect_eq "round $round: $plain" "$(drive_field "$plain" verdict)/$(drive_field "$plain" tagResult)" "not Brevan/8"
  summary=$(printf '%s\n' "$OUT" | tail -n 1)
  expect_contains "round $round: the summary comes last" "$summary" '"summary":true'
  expect_contains "round $round: three cards" "$summary" '"cards":3'
  expect_eq "round $round: one object per drive and the summary" "$(printf '%s\n' "$OUT" | wc -l)" 4
  echo "figures: round $round: detect alone: Brevan ${t_brevan}0 ms, QJ ${t_qj}0 ms, plain ${t_plain}0 ms; detect --all over the 3 sticks ${t_all}0 ms"
  slowest_total=$((slowest_total + t_plain))
  row_total=$((row_total + t_brevan + t_qj + t_plain))
  all_total=$((all_total + t_all))
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "figures: detect --all / one detect of the slowest stick = $(ratio "$all_total" "$slowest_total") (sums of 3 rounds: ${all_total}0 ms / ${slowest_total}0 ms)"
echo "figures: detect --all / the three detects in a row = $(ratio "$all_total" "$row_total") (${all_total}0 ms / ${row_total}0 ms)"

start_watch --all
echo "watching every drive"
watch_line 0 "\"drive\":\"$brevan\".*\"verdict\":\"Brevan\"" 90
found=$LINE
if grep -q "\"drive\":\"$plain\".*\"verdict\":\"not Brevan\"" "$WATCH_OUT"; then
  echo "note: the plain stick was identified before the Brevan stick was pulled"
else
  echo "note: the plain stick was still being identified when the Brevan stick was pulled"
fi
echo "@@unplug-brevan@@"
watch_line "$found" "\"drive\":\"$brevan\".*\"verdict\":\"hidden\"" 60
watch_line 0 "\"drive\":\"$qj\".*\"verdict\":\"QJ\"" 90
watch_line 0 "\"drive\":\"$plain\".*\"verdict\":\"not Brevan\"" 90
stop_watch

# Each drive's own story, one line per change and nothing else.
story() { grep "\"drive\":\"$1\"" "$WATCH_OUT" | sed -n 's/.*"verdict":"\([^"]*\)".*/\1/p' | tr '\n' ','; }
expect_eq "$brevan's story" "$(story "$brevan")" "running,Brevan,hidden,"
expect_eq "$qj's story" "$(story "$qj")" "running,QJ,"
expect_eq "$plain's story" "$(story "$plain")" "running,not Brevan,"
expect_match "the pulled stick's removal was heard" "$(cat "$WATCH_ERR")" "^trace: USB Device Plug Out:$brevan$"
finish
