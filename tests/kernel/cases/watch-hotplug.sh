# The detection cycle against the real kernel: `watch` runs while sticks come and go through the
# QEMU monitor (watch-hotplug.host). A stick with a planted Brevan code arrives and is
# identified, leaves and the window hides, then a stick of the second brand arrives and is
# identified. The arrivals must reach the watch as device events from the kernel (there is no
# udev daemon here), named by the disk they bring; SIGTERM then ends the watch cleanly.
# plug: 1024 20101K07_00001 00
# plug: 4096 23107K07_00002 aa
# timeout: 240
# shellcheck source-path=SCRIPTDIR source=../guest-lib.sh
. /lib/brevan-test/guest-lib.sh
require_cli

start_watch
expect_match "device events straight from the kernel" "$(cat "$WATCH_ERR")" "^trace: device events: kernel$"

echo "@@plug-first@@"
watch_line 0 '"verdict":"running"' 60
running1=$LINE
d1=$(disk_with_sectors 2097152)
expect_eq "running names the first stick" "$(line_field "$running1" drive)" "$d1"
watch_line "$running1" '"verdict":"(Brevan|not Brevan|QJ|hidden)"' 60
expect_eq "first stick's verdict" "$(line_field "$LINE" verdict)/$(line_field "$LINE" state)" "Brevan/1"
expect_eq "verdict names the first stick" "$(line_field "$LINE" drive)" "$d1"

echo "@@unplug-first@@"
watch_line "$LINE" '"verdict":"hidden"' 30
gone=$LINE
[ ! -e "/sys/block/$d1" ] || not_ok "$d1 still in /sys/block when the window hid"

echo "@@plug-second@@"
watch_line "$gone" '"verdict":"running"' 60
running2=$LINE
d2=$(disk_with_sectors 8388608)
expect_eq "running names the second stick" "$(line_field "$running2" drive)" "$d2"
watch_line "$running2" '"verdict":"(Brevan|not Brevan|QJ|hidden)"' 60
expect_eq "second stick's verdict" "$(line_field "$LINE" verdict)/$(line_field "$LINE" state)" "QJ/3"
expect_eq "verdict names the second stick" "$(line_field "$LINE" drive)" "$d2"

stop_watch

# The whole story, one verdict per change and nothing else in between (a leading "hidden"
# from the first empty pass is allowed).
story=$(sed -n 's/.*"verdict":"\([^"]*\)".*/\1/p' "$WATCH_OUT" | tr '\n' ',')
expect_eq "verdict sequence" "${story#hidden,}" "running,Brevan,hidden,running,QJ,"
# The cycle only starts a scan because an arrival was heard; each must carry its disk's name.
trace=$(cat "$WATCH_ERR")
expect_match "arrival event of the first stick" "$trace" "^trace: USB Device Plug In:$d1$"
expect_match "removal event of the first stick" "$trace" "^trace: USB Device Plug Out:$d1$"
expect_match "arrival event of the second stick" "$trace" "^trace: USB Device Plug In:$d2$"
finish
