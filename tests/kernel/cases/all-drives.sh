# Every drive at once on the real kernel: three sticks, two with planted codes and one plain.
# `detect --all` gives the three verdicts; it is timed against one `detect` of one stick in the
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

# Three rounds, each one `detect` of the Brevan stick, then `detect --all` over the three.
one_total=0 all_total=0
for round in 1 2 3; do
  start=$(uptime_cs)
  cli --json detect "$brevan"
  one=$(($(uptime_cs) - start))
  expect_rc "round $round: one detect" 0
  expect_eq "round $round: one detect's verdict" "$(json_field verdict)" "Brevan"

  start=$(uptime_cs)
  cli --json detect --all
  all=$(($(uptime_cs) - start))
  expect_rc "round $round: detect --all" 0
  expect_eq "round $round: $brevan" "$(drive_field "$brevan" verdict)/$(drive_field "$brevan" index)" "Brevan/1"
  expect_eq "round $round: $qj" "$(drive_field "$qj" verdict)/$(drive_field "$qj" index)" "QJ/18"
  expect_eq "round $round: $plain" "$(drive_field "$plain" verdict)/$(drive_field "$plain" tagResult)" "not Brevan/8"
  summary=$(printf '%s\n' "$OUT" | tail -n 1)
  expect_contains "round $round: the summary comes last" "$summary" '"summary":true'
  expect_contains "round $round: three cards" "$summary" '"cards":3'
  expect_eq "round $round: one object per drive and the summary" "$(printf '%s\n' "$OUT" | wc -l)" 4
  echo "figures: round $round: one detect ${one}0 ms, detect --all over 3 sticks ${all}0 ms"
  one_total=$((one_total + one))
  all_total=$((all_total + all))
done
echo "figures: detect --all / one detect = $(awk -v a="$all_total" -v o="$one_total" 'BEGIN { printf "%.2f", a / o }') (sum of 3 rounds: ${all_total}0 ms / ${one_total}0 ms)"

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
