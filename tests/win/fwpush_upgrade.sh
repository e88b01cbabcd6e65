# fwpush.exe under wine upgrades the simulated device end to end through its real dialogs:
# warning -> address (device 127.0.0.2, PC 127.0.0.1) -> the status page read behind the
# connecting dialog -> confirmation showing the page's fields -> Upgrade -> waiting and
# upload dialogs -> the full reflash wait -> post-upload poll -> success dialog -> exit 0.
# The device checks the delivered bytes against the image the .exe itself embeds.
#   fwpush_upgrade.sh QOXSIM
set -u
. "$(dirname "$0")/../lib/harness.sh"
. "$(dirname "$0")/lib.sh"
qoxsim=$1
need_exe fwpush
[ -x "$qoxsim" ] || fail "no simulated device at $qoxsim (build the qoxsim target)"

harness_traps 143
work_dir work
sim_pid= program_pid= watch_pid=

title="QOX-5102 Firmware Upgrade"
device=127.0.0.2
simlog=$FW_ARTIFACTS/qoxsim.log
titles=$FW_ARTIFACTS/titles.txt
rm -f "$simlog" "$titles" "$FW_ARTIFACTS"/*.png

# The image as the program will serve it: the resource inside fwpush.exe. It must be the
# generated image, and its version text (offset 92) is what the device will report.
image=$work/embedded.bin
embedded_image "$fwpush" 726 "$image"

# Under Xvfb without a window manager every dialog that goes away holds its thread about
# 2 s (measured: the waiting dialog's end delays the answer to the read request by 2 s), so
# the device re-sends its request a few times; it gets retries enough for a loaded machine.
start_sim "$qoxsim" "$simlog" --address "$device" --expect-image "$image" --expect-transfer \
  --reflash-ms 3000 --tftp-retries 30 --strict-requests --require-good-digest \
  --product QOX-5102 --serial QX0000123456 --software "5.2.5(GW001)" --hardware 1.0.1 \
  --mac 00:0E:08:1A:2B:3C

start_program "$fwpush" fwpush-upgrade
# Every title shown from now on, so that the short-lived dialogs are on record too.
wd watch "QOX@$device Upgrade Successful!" 300 >"$titles" 2>"$FW_WINE_LOGS/watch.err" &
watch_pid=$!
track_pid "$watch_pid"

# Warning: Continue.
wd wait-window "$title" 120 >/dev/null || { wd windows >&2; fail "no warning dialog"; }
wait_control "$title" 1021 30 || fail "the first dialog is not the warning"
wd click "$title" 1 || fail "cannot press Continue"

# Address: the device's address in the IP control, the PC's address from the list, OK.
wait_control "$title" 1017 60 || fail "no address dialog after Continue"
[ "$(wd items "$title" 1017 | tr '\n' ,)" = "127.0.0.1," ] || fail "address list: $(wd items "$title" 1017)"
wd set-ip "$title" 1000 "$device" || fail "cannot set the IP control"
[ "$(wd text "$title" 1000)" = "$device" ] || fail "the IP control reads \"$(wd text "$title" 1000)\""
wd pick "$title" 1017 0 || fail "cannot pick the PC's address"
wd click "$title" 1 || fail "cannot press OK in the address dialog"

# Confirmation: the five fields of the device's status page, under the image's version.
confirm="Confirm Upgrade to Ver. "
wd wait-window "$confirm" 120 >/dev/null || { wd windows >&2; fail "no confirmation dialog"; }
[ "$(wd title "$confirm")" = "$confirm$version" ] || fail "confirmation title: $(wd title "$confirm")"
expect_confirmation "$confirm" "1002=QX0000123456" "1003=000E081A2B3C" "1004=5.2.5(GW001)" "1005=1.0.1" \
  "1006=QOX-5102"
wd controls "$confirm" >"$FW_ARTIFACTS/confirm-controls.txt"
sleep 1  # let it paint before the picture
screenshot fwpush-confirm
wd click "$confirm" 1 || fail "cannot press Upgrade"

# The reflash wait: the upload dialog, now "Updating ...", with its bar over 1093 units of
# 32 ms. It is checked while it runs; the device's log below shows that it ran in full.
updating="Updating Target Firmware to QOX@$device"
wd wait-window "$updating" 180 >/dev/null || { wd windows >&2; fail "no \"$updating\" dialog"; }
bar=$(wd range "$updating" 1010) || fail "cannot read the reflash bar"
set -- $bar
[ "$1" = 0 ] && [ "$2" = 1093 ] || fail "reflash bar range is $1..$2, not 0..1093"
[ "$3" -ge 0 ] && [ "$3" -le 1093 ] || fail "reflash bar position $3"
screenshot fwpush-updating

# Success, titled with the address as typed, showing the version the device now reports.
success="QOX@$device Upgrade Successful!"
wd wait-window "$success" 180 >/dev/null || { wd windows >&2; fail "no success dialog"; }
[ "$(wd text "$success" 1004)" = "$version" ] || fail "success dialog shows \"$(wd text "$success" 1004)\""
[ "$(wd text "$success" 1007)" = 'Your QOX has been successfully\r\nupgraded to the version shown\r\nbelow.' ] ||
  fail "success text: $(wd text "$success" 1007)"
wd controls "$success" >"$FW_ARTIFACTS/success-controls.txt"
sleep 1
screenshot fwpush-success
wd click "$success" 1 || fail "cannot press OK in the success dialog"
wait_program 60
[ "$program_rc" = 0 ] || fail "fwpush ended with $program_rc"
program_pid=
wait_exit "$watch_pid" 330 || fail "the title record did not reach the success dialog"
watch_pid=

# The dialogs in the order the user saw them, the short-lived ones included.
expect_titles "$titles" "$title" "Connecting with QOX@$device" "$confirm$version" \
  "Waiting For Firmware Download Request From QOX" \
  "Uploading Target Firmware to QOX@$device *" "$updating" "Connecting with QOX@$device" "$success"
# The upload dialog opens with its template caption; each caption after it carries the bytes acknowledged so far: whole blocks
# (or the whole image), never going back. A caption lasts only one block, so not every
# count is on record.
cut -f2- "$titles" | awk -v p="Uploading Target Firmware to QOX@$device " '
  index($0, "Uploading") != 1 || $0 == "Uploading Firmware To QOX" { next }
  index($0, p) != 1 || $0 !~ / [0-9]+\/1000458 Bytes$/ { print "bad caption: " $0; bad = 1; exit }
  { n = substr($0, length(p) + 1); sub(/\/.*/, "", n); n += 0
    if (n < last || (n % 512 != 0 && n != 1000458)) { print "count " n " after " last; bad = 1; exit }
    last = n; seen++ }
  END { if (!bad && seen < 2) print "only " seen " upload captions"; }' >"$work/captions"
[ -s "$work/captions" ] && fail "upload captions: $(cat "$work/captions")"
if grep -q 'Error\|Upgrade Failed' "$titles"; then fail "a message box was shown: $(grep 'Error\|Upgrade Failed' "$titles")"; fi

# The device's side: the exact 53-byte status request, the upgrade command naming the PC,
# port 69 and a /qox<hex>.bi1 name, the byte-exact image, and a poll after the full wait.
wait_line "$simlog" '"event":"reflash_done"' 10 || fail "the device never finished its reflash"
grep -Eq '"event":"http_request".*"len":53,"bytes":"GET /admin/advanced HTTP/1.1\\r\\nHost: 192.168.2.110\\r\\n\\r\\n"' "$simlog" ||
  fail "no 53-byte status request in the device's log"
grep -Eq '"event":"upgrade_command".*"server":"127.0.0.1","port":69,"name":"/qox[0-9a-f]{1,4}\.bi1"' "$simlog" ||
  fail "no upgrade command naming 127.0.0.1:69/qox<hex>.bi1"
wait_line "$simlog" "\"event\":\"tftp_done\".*\"complete\":true.*\"sha256\":\"$image_sha\".*\"good\":true" 10 ||
  fail "the device did not receive the embedded image byte for byte"
done_ms=$(log_ms "$simlog" '"event":"tftp_done"')
poll_ms=$(grep -E '"event":"http_request"' "$simlog" | sed -n 's/.*"t_ms":\([0-9]*\).*/\1/p' |
  awk -v d="$done_ms" '$1 > d { print; exit }')
[ -n "$poll_ms" ] || fail "no status request after the transfer"
# A lower bound only: a loaded machine can make the wait longer, never shorter.
[ $((poll_ms - done_ms)) -ge 34000 ] || fail "the first poll came $((poll_ms - done_ms)) ms after the transfer, before the 34.976 s wait"
# An upgrade sends nothing to a group: everything goes to the device's own address.
[ "$(ip_counter OutMcastPkts)" = 0 ] || fail "$(ip_counter OutMcastPkts) datagrams went to a group during an upgrade"
stop_sim
[ "$sim_rc" = 0 ] || fail "qoxsim's own checks failed (exit status $sim_rc)"
echo "fwpush.exe upgraded the simulated device under wine: ok"
