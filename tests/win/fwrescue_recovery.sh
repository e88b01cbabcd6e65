# fwrescue.exe under wine recovers a simulated device in recovery mode end to end through
# its real dialogs: welcome -> Recover Firmware -> serial number typed in lower case and the
# PC's address -> the search on the multicast group behind the connecting dialog ->
# confirmation showing the reply's fields -> Upgrade -> the image sent through the group ->
# the full reflash wait -> post-upload poll of the device's web page -> success -> exit 0.
#   fwrescue_recovery.sh QOXSIM
set -u
. "$(dirname "$0")/../lib/harness.sh"
. "$(dirname "$0")/lib.sh"
qoxsim=$1
need_exe fwrescue
[ -x "$qoxsim" ] || fail "no simulated device at $qoxsim (build the qoxsim target)"

harness_traps 143
work_dir work
sim_pid= program_pid= watch_pid=

serial=QX00AB12CD34
typed=qx00ab12cd34
simlog=$FW_ARTIFACTS/qoxsim.log
titles=$FW_ARTIFACTS/titles.txt
rm -f "$simlog" "$titles" "$FW_ARTIFACTS"/*.png

image=$work/embedded.bin
embedded_image "$fwrescue" 112 "$image"

# Under Xvfb without a window manager every dialog that goes away holds its thread about
# 2 s (measured: the waiting dialog's end delays the answer to the read request by 2 s), so
# the device re-sends its request a few times; it gets retries enough for a loaded machine.
# The device waits in recovery mode (no web server) until a recovery transfer reflashed it.
start_sim "$qoxsim" "$simlog" --address 127.0.0.2 --recovery --serial "$serial" \
  --mac 00:0e:08:1a:2b:3c --product QOX-5102 --software "5.2.5(GW001)" --hardware 1.0.1 \
  --expect-image "$image" --expect-transfer --reflash-ms 3000 --tftp-retries 30 --strict-requests

start_program "$fwrescue" fwrescue-recovery
wd watch "QOX@$serial Upgrade Successful!" 300 >"$titles" 2>"$FW_WINE_LOGS/watch.err" &
watch_pid=$!
track_pid "$watch_pid"

welcome="Ondrel QOX Device Firmware Upgrade Utility"
wd wait-window "$welcome" 120 >/dev/null || { wd windows >&2; fail "no welcome dialog"; }
wd click "$welcome" 1029 || fail "cannot press Recover Firmware"

recovery="QOX Firmware Recovery"
wd wait-window "$recovery" 60 >/dev/null || { wd windows >&2; fail "no recovery dialog"; }
[ "$(wd text "$recovery" 1032)" = "Version $version" ] || fail "recovery dialog version: $(wd text "$recovery" 1032)"
wd set-text "$recovery" 1027 "$typed" || fail "cannot type the serial number"
[ "$(wd text "$recovery" 1027)" = "$serial" ] || fail "the serial field reads \"$(wd text "$recovery" 1027)\""
[ "$(wd items "$recovery" 1017 | tr '\n' ,)" = "127.0.0.1," ] || fail "address list: $(wd items "$recovery" 1017)"
wd pick "$recovery" 1017 0 || fail "cannot pick the PC's address"
sleep 1
screenshot fwrescue-recovery
wd click "$recovery" 1 || fail "cannot press Continue"

# The search runs behind the connecting dialog; the reply's fields fill the confirmation.
confirm="Confirm Upgrade to Ver. "
wd wait-window "$confirm" 120 >/dev/null || { wd windows >&2; fail "no confirmation dialog (the search found nothing?)"; }
[ "$(wd title "$confirm")" = "$confirm$version" ] || fail "confirmation title: $(wd title "$confirm")"
expect_confirmation "$confirm" "1002=$serial" "1003=000E081A2B3C" "1004=5.2.5(GW001)" "1005=1.0.1" "1006=QOX-5102"
wd controls "$confirm" >"$FW_ARTIFACTS/confirm-controls.txt"
sleep 1
screenshot fwrescue-confirm
wd click "$confirm" 1 || fail "cannot press Upgrade"

updating="Updating Firmware to QOX@$serial"
wd wait-window "$updating" 180 >/dev/null || { wd windows >&2; fail "no \"$updating\" dialog"; }
bar=$(wd range "$updating" 1010) || fail "cannot read the reflash bar"
set -- $bar
[ "$1" = 0 ] && [ "$2" = 1562 ] || fail "reflash bar range is $1..$2, not 0..1562"
screenshot fwrescue-updating

success="QOX@$serial Upgrade Successful!"
wd wait-window "$success" 180 >/dev/null || { wd windows >&2; fail "no success dialog"; }
[ "$(wd text "$success" 1004)" = "$version" ] || fail "success dialog shows \"$(wd text "$success" 1004)\""
wd controls "$success" >"$FW_ARTIFACTS/success-controls.txt"
sleep 1
screenshot fwrescue-success
wd click "$success" 1 || fail "cannot press OK in the success dialog"
wait_program 60
[ "$program_rc" = 0 ] || fail "fwrescue ended with $program_rc"
program_pid=
wait_exit "$watch_pid" 330 || fail "the title record did not reach the success dialog"
watch_pid=

expect_titles "$titles" "$welcome" "$recovery" "Connecting with QOX@$serial" "$confirm$version" \
  "Waiting For Firmware Download Request From QOX" "Uploading Firmware to QOX@$serial *" \
  "$updating" "Connecting with QOX@$serial" "$success"
if grep -q 'Error\|Failed\|error' "$titles"; then fail "a message box was shown: $(grep 'Error\|Failed\|error' "$titles")"; fi

# The device's side: found by the typed serial upper-cased, told (kind 2) the listener's
# port and a /qox<hex>.bin name, sent the image through the group, reflashed, then polled
# over HTTP after the full wait.
grep -Eq "\"event\":\"recovery_request\".*\"kind\":0,\"serial\":\"$serial\",\"answered\":true" "$simlog" ||
  fail "no answered locate request for $serial"
grep -Eq "\"event\":\"recovery_request\".*\"kind\":2,\"serial\":\"$serial\",\"tftp_port\":69,\"name\":\"/qox[0-9a-f]{1,4}\\.bin\"" "$simlog" ||
  fail "no start-download request naming port 69 and /qox<hex>.bin"
grep -Eq '"event":"tftp_start".*"multicast":true' "$simlog" || fail "the transfer did not come through the group"
wait_line "$simlog" "\"event\":\"tftp_done\".*\"complete\":true.*\"sha256\":\"$image_sha\".*\"good\":true" 10 ||
  fail "the device did not receive the embedded image byte for byte"
wait_line "$simlog" '"event":"reflash_done"' 10 || fail "the device never finished its reflash"
done_ms=$(log_ms "$simlog" '"event":"tftp_done"')
poll_ms=$(grep -E '"event":"http_request".*"len":53,"bytes":"GET /admin/advanced HTTP/1.1\\r\\nHost: 192.168.2.110\\r\\n\\r\\n"' "$simlog" |
  sed -n 's/.*"t_ms":\([0-9]*\).*/\1/p' | head -1)
[ -n "$poll_ms" ] || fail "no 53-byte status request after the recovery"
[ $((poll_ms - done_ms)) -ge 49000 ] || fail "the poll came $((poll_ms - done_ms)) ms after the transfer, before the 49.984 s wait"
# The image went to the group, not to the device's own address: the namespace's multicast
# counters hold all the DATA blocks (the recovery requests add only a few hundred bytes).
mcast_pkts=$(ip_counter OutMcastPkts) mcast_octets=$(ip_counter OutMcastOctets)
[ "$mcast_pkts" -ge 1956 ] && [ "$mcast_octets" -ge 1000458 ] ||
  fail "only $mcast_pkts datagrams / $mcast_octets bytes were sent to a group: the image did not go through it"
stop_sim
[ "$sim_rc" = 0 ] || fail "qoxsim's own checks failed (exit status $sim_rc)"
echo "fwrescue.exe recovered the simulated device under wine ($mcast_pkts datagrams, $mcast_octets bytes to the group): ok"
