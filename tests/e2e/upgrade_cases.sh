# The upgrade path's end-to-end cases, sourced by upgrade_run.sh. One function per case:
# the device (sim: qoxsim, stub: a web server that hangs), the script that plays the user
# (run PROGRAM <<script), and what the transcript and the device's log must show.
# The device is 127.0.0.2, the PC 127.0.0.1. `random 4660` names the file /qox1234.bi1.
# Most cases run the program clock 50 times faster, so a reflash wait of 34.976 s takes
# 0.7 s; the device's own reflash (--reflash-ms, real time) is kept shorter than that.

FAST_SIM="--reflash-ms 200"
STATUS_REQUEST='"event":"http_request".*"len":53,"bytes":"GET /admin/advanced HTTP/1.1\\r\\nHost: 192.168.2.110\\r\\n\\r\\n"'

# Checks every successful fwpush upgrade of the target image shares.
expect_push_success() {
  expect_exit
  expect_not "msgbox"
  expect_title 105 "Connecting with QOX@127.0.0.2"
  expect_title 103 "Confirm Upgrade to Ver. $IMAGE_VERSION"
  expect "text 103 1004 \"5.2.5(GW001)\""
  expect "text 103 1006 \"QOX-5102\""
  expect "text 103 1002 \"QX0000123456\""
  expect_order "end 103 1" "title 110 \"Updating Target Firmware to QOX@127.0.0.2\"" \
    "title 111 \"QOX@127.0.0.2 Upgrade Successful!\"" "text 111 1004 \"$IMAGE_VERSION\"" "end 111 1"
  expect_sim "$STATUS_REQUEST"
  expect_sim '"event":"upgrade_command","t_ms":[0-9.]+,"server":"127.0.0.1","port":69,"name":"/qox1234.bi1"'
  expect_sim "\"event\":\"tftp_done\".*\"complete\":true.*\"sha256\":\"$IMAGE_SHA\".*\"good\":true"
}

SCRIPT_PUSH_OK='random 4660
on 139: press 1
on 101: set 1000 127.0.0.2; press 1
on 103: press 1
on 111: press 1'

SCRIPT_RESCUE_OK='random 4660
on 141: press 1028
on 139: press 1
on 101: set 1000 127.0.0.2; press 1
on 103: press 1
on 111: press 1'

# The one case at the program's own speed: the full 34.976 s reflash wait of fwpush.
case_push_full_speed() {
  sim --expect-image "$IMAGE" --reflash-ms 3000
  run fwpush <<EOS
$SCRIPT_PUSH_OK
EOS
  expect_push_success
  expect "range 110 1010 0 1093"
}

case_push_fast_clock() {
  sim --expect-image "$IMAGE" $FAST_SIM
  run fwpush <<EOS
clock 50
$SCRIPT_PUSH_OK
EOS
  expect_push_success
  expect_title 101 "QOX-5102 Firmware Upgrade"
  expect_title 139 "QOX-5102 Firmware Upgrade"
}

# The device fetches, writes and restarts while it still holds the upgrade command's
# connection open. The status poll after the upload shares the reply buffer, DeviceInfo
# and the Digest state with that request, so it waits for it to end; then the run ends as
# any other (and the ThreadSanitizer run sees no two threads in one transaction).
case_push_command_held_open() {
  sim --expect-image "$IMAGE" $FAST_SIM --hold-upgrade-reply-ms 1500
  run fwpush <<EOS
clock 50
$SCRIPT_PUSH_OK
EOS
  expect_push_success
  expect_sim '"event":"upgrade_reply_sent"'
  # The poll came after the command's reply: the last status request follows it.
  sent=$(grep -n '"event":"upgrade_reply_sent"' "$SIMLOG" | head -1 | cut -d: -f1)
  polled=$(grep -n '"event":"http_request".*GET /admin/advanced' "$SIMLOG" | tail -1 | cut -d: -f1)
  [ -n "$sent" ] && [ -n "$polled" ] && [ "$polled" -gt "$sent" ] ||
    fail "the status poll did not wait for the upgrade command's reply (lines $sent, $polled)"
}

case_rescue_upgrade() {
  sim --expect-image "$IMAGE" $FAST_SIM
  run fwrescue <<EOS
clock 50
$SCRIPT_RESCUE_OK
EOS
  expect_exit
  expect_not "msgbox"
  expect_title 101 "QOX Firmware Upgrade"
  expect_title 103 "Confirm Upgrade to Ver. $IMAGE_VERSION"
  expect "range 110 1010 0 1562"
  expect_order "end 103 1" "title 110 \"Updating Firmware to QOX@127.0.0.2\"" \
    "title 111 \"QOX@127.0.0.2 Upgrade Successful!\"" "text 111 1004 \"$IMAGE_VERSION\""
  expect_sim "$STATUS_REQUEST"
  expect_sim '"event":"upgrade_command","t_ms":[0-9.]+,"server":"127.0.0.1","port":69,"name":"/qox1234.bi1"'
  expect_sim "\"event\":\"tftp_done\".*\"sha256\":\"$IMAGE_SHA\".*\"good\":true"
}

# Digest: the first challenge prompts; the first authorised request carries nc 000000001.
case_digest_prompt() {
  sim --expect-image "$IMAGE" $FAST_SIM --digest-user admin --digest-password s3cret \
    --require-good-digest --nc-increasing
  run fwpush <<EOS
clock 50
random 4660
on 139: press 1
on 101: set 1000 127.0.0.2; press 1
on 104: set 1005 s3cret; press 1
on 103: press 1
on 111: press 1
EOS
  expect_exit
  expect_not "msgbox"
  expect_count 1 "open 104 \"Enter Password Information\""
  expect "text 104 1003 \"admin\""
  expect_order "title 105 \"Connecting with QOX@127.0.0.2\"" "end 104 1" \
    "title 105 \"Connecting with QOX@127.0.0.2\"" "end 103 1" "end 111 1"
  grep '"event":"digest"' "$SIMLOG" | head -1 | grep -q '"nc":"000000001".*"verified":true' ||
    fail "the first authorised request did not carry nc 000000001 or was refused"
  expect_sim '"event":"http_reply","t_ms":[0-9.]+,"status":401'
  expect_sim "\"event\":\"tftp_done\".*\"good\":true"
}

# A wrong password brings the prompt back (with "admin" again); the right one goes on.
case_digest_wrong_password() {
  sim $FAST_SIM --digest-user admin --digest-password s3cret
  run fwpush <<EOS
clock 50
random 4660
on 139: press 1
on 101: set 1000 127.0.0.2; press 1
on 104: set 1003 someone; set 1005 wrong; press 1
on 104: set 1005 wrong-again; press 1
on 104: set 1005 s3cret; press 1
on 103: press 2
EOS
  expect_exit
  expect_count 3 "open 104 \"Enter Password Information\""
  expect_count 3 "text 104 1003 \"admin\""
  expect_order "end 104 1" "end 104 1" "end 104 1" "end 103 0" \
    'msgbox "QOX Firwmare Upgrade Error" "Upgrade Failed: User Abort"'
  expect_sim_count 2 '"event":"digest".*"verified":false,"reason":"(wrong user name|response does not match)"'
  expect_sim_count 1 '"event":"digest".*"verified":true'
  expect_sim_not '"event":"upgrade_command"'
}

# After a good password the device rolls its nonce: the refused request is repeated once
# without a prompt, and counts from nc 000000001 again.
case_digest_new_nonce() {
  sim --expect-image "$IMAGE" $FAST_SIM --digest-user admin --digest-password s3cret \
    --nonce-per-challenge --nonce-max-uses 1
  run fwpush <<EOS
clock 50
random 4660
on 139: press 1
on 101: set 1000 127.0.0.2; press 1
on 104: set 1005 s3cret; press 1
on 103: press 1
on 111: press 1
EOS
  expect_exit
  expect_not "msgbox"
  expect_count 1 "open 104 \"Enter Password Information\""
  expect_sim '"event":"digest".*"verified":false,"reason":"nonce used up"'
  expect_sim '"event":"upgrade_command".*"name":"/qox1234.bi1"'
  # each nonce serves one request; the retry under the new one starts again at 1
  expect_sim_count 0 '"event":"digest".*"nc":"00000000[2-9]".*"verified":true'
  expect_sim_count 3 '"event":"digest".*"nc":"000000001".*"verified":true'
  expect_sim "\"event\":\"tftp_done\".*\"good\":true"
}

case_digest_md5_sess() {
  sim --expect-image "$IMAGE" $FAST_SIM --digest-user admin --digest-password s3cret \
    --algorithm MD5-sess --require-good-digest
  run fwpush <<EOS
clock 50
random 4660
on 139: press 1
on 101: set 1000 127.0.0.2; press 1
on 104: set 1005 s3cret; press 1
on 103: press 1
on 111: press 1
EOS
  expect_exit
  expect_not "msgbox"
  expect_sim '"event":"digest".*"algorithm":"MD5-sess".*"verified":true'
  expect_sim "\"event\":\"tftp_done\".*\"good\":true"
}

case_digest_auth_int() {
  sim --expect-image "$IMAGE" $FAST_SIM --digest-user admin --digest-password s3cret \
    --qop auth-int --require-good-digest
  run fwrescue <<EOS
clock 50
random 4660
on 141: press 1028
on 139: press 1
on 101: set 1000 127.0.0.2; press 1
on 104: set 1005 s3cret; press 1
on 103: press 1
on 111: press 1
EOS
  expect_exit
  expect_not "msgbox"
  expect_sim '"event":"digest".*"qop":"auth-int".*"verified":true'
  expect_sim "\"event\":\"tftp_done\".*\"good\":true"
}

# Cancel in the credentials prompt.
case_cancel_password() {
  sim $FAST_SIM --digest-user admin --digest-password s3cret
  run fwpush <<EOS
clock 50
on 139: press 1
on 101: set 1000 127.0.0.2; press 1
on 104: press 2
EOS
  expect_exit
  expect_order "end 104 0" 'msgbox "QOX Firwmare Upgrade Error" "Upgrade Failed: User Abort"'
  expect_not "open 103"
}

# A typed 0.0.0.0 is refused with the dialog still open; then a good address, and Cancel
# in the confirmation.
case_invalid_address_then_cancel_confirmation() {
  sim $FAST_SIM
  run fwpush <<EOS
clock 50
on 139: press 1
on 101: set 1000 0.0.0.0; press 1; set 1000 127.0.0.2; press 1
on 103: press 2
EOS
  expect_exit
  expect_order 'msgbox "Error" "Invalid IP Address"' "end 101 1" "end 103 0" \
    'msgbox "QOX Firwmare Upgrade Error" "Upgrade Failed: User Abort"'
  expect_count 1 'msgbox "Error" "Invalid IP Address"'
  expect_title 105 "Connecting with QOX@127.0.0.2"
  expect_sim_count 1 '"event":"http_request"'
  expect_sim_not '"event":"upgrade_command"'
}

# Cancel while the device holds the status request unanswered.
case_cancel_connecting() {
  stub --answer 0
  run fwpush <<EOS
clock 50
on 139: press 1
on 101: set 1000 127.0.0.2; press 1
on 105: wait 300; press 2
EOS
  expect_exit
  expect_order "end 101 1" 'msgbox "QOX Firwmare Upgrade Error" "Upgrade Failed: User Abort"'
  expect_not "open 103"
  expect_sim_count 1 '^request 1 GET /admin/advanced HTTP/1.1$'
}

# Cancel in the waiting dialog, while the device holds the upgrade command unanswered
# (so no read request can come first).
case_cancel_waiting() {
  stub --answer 1
  run fwrescue <<EOS
clock 50
random 4660
on 141: press 1028
on 139: press 1
on 101: set 1000 127.0.0.2; press 1
on 103: press 1
on 114: wait 300; press 2
EOS
  expect_exit
  expect_order "end 103 1" "open 114 \"Waiting For Firmware Download Request From QOX\"" \
    'msgbox "QOX Firwmare Upgrade Error" "Upgrade Failed: User Abort"'
  expect_not "open 110"
  expect_sim '^request 2 GET /admin/upgrade\?tftp://127\.0\.0\.1:69/qox1234\.bi1 HTTP/1\.1$'
}

# Cancel in the upload dialog; the device holds back its first ACK so the transfer is
# still running when the command arrives.
case_cancel_upload() {
  sim $FAST_SIM --drop-ack 1 --tftp-timeout-ms 3000
  run fwpush <<EOS
clock 50
on 139: press 1
on 101: set 1000 127.0.0.2; press 1
on 103: press 1
on 110: press 2
EOS
  expect_exit
  expect 'msgbox "QOX Firwmare Upgrade Error" "Upgrade Failed: User Abort"'
  expect_not "Updating"
  expect_not "open 111"
}

# Cancel during the reflash wait, in the upload dialog that now counts the wait.
case_cancel_reflash_wait() {
  sim --expect-image "$IMAGE" $FAST_SIM
  run fwpush <<EOS
on 139: press 1
on 101: set 1000 127.0.0.2; press 1
on 103: press 1
on 110 title "Updating": wait 200; press 2
EOS
  expect_exit
  expect_order "title 110 \"Updating Target Firmware to QOX@127.0.0.2\"" \
    'msgbox "QOX Firwmare Upgrade Error" "Upgrade Failed: User Abort"'
  expect_not "open 111"
  expect_sim "\"event\":\"tftp_done\".*\"good\":true"
}

case_push_no_device() {
  run fwpush <<EOS
clock 50
on 139: press 1
on 101: set 1000 127.0.0.2; press 1
EOS
  expect_exit
  expect 'msgbox "QOX Firwmare Upgrade Error" "Upgrade Failed: No Response From QOX"'
  expect_not "open 103"
}

case_rescue_no_device() {
  run fwrescue <<EOS
clock 50
on 141: press 1028
on 139: press 1
on 101: set 1000 127.0.0.2; press 1
EOS
  expect_exit
  expect 'msgbox "QOX Firwmare Upgrade Error" "Upgrade Failed: Can'"'"'t connect to QOX"'
  expect_not "No Response"
  expect_not "open 103"
}

# The device comes back with another version: the message, then still the success dialog
# with what the device reports.
case_version_mismatch() {
  sim --expect-image "$IMAGE" $FAST_SIM --new-version "5.2.14(GW003)"
  run fwpush <<EOS
clock 50
$SCRIPT_PUSH_OK
EOS
  expect_exit
  expect_order "title 110 \"Updating Target Firmware to QOX@127.0.0.2\"" \
    'msgbox "QOX Firwmare Upgrade Error" "Upgrade Failed: Version not matching"' \
    "title 111 \"QOX@127.0.0.2 Upgrade Successful!\"" "text 111 1004 \"5.2.14(GW003)\""
}

# A phone image (test-only build): address template 305, no version comparison.
case_phone_image_no_version_check() {
  sim --expect-image "$PHONE_IMAGE" $FAST_SIM --new-version "9.9.9(OTHER)"
  run fwpush-phone <<EOS
clock 50
random 4660
on 139: press 1
on 305: set 1000 127.0.0.2; press 1
on 103: press 1
on 111: press 1
EOS
  expect_exit
  expect_not "msgbox"
  expect_title 305 "QOX-740 Firmware Upgrade"
  expect_not "open 101"
  expect "text 111 1004 \"9.9.9(OTHER)\""
}

case_rescue_silent_after_reflash() {
  sim --expect-image "$IMAGE" $FAST_SIM --after-reflash silent --silent-close-ms 1500
  run fwrescue <<EOS
clock 50
$SCRIPT_RESCUE_OK
EOS
  expect_exit
  expect_order "title 110 \"Updating Firmware to QOX@127.0.0.2\"" \
    'msgbox "QOX Firwmare Upgrade Error" "Upgrade Failed: QOX not responding after firmware upload"'
  expect_not "open 111"
}

case_push_silent_after_reflash() {
  sim --expect-image "$IMAGE" $FAST_SIM --after-reflash empty
  run fwpush <<EOS
clock 50
$SCRIPT_PUSH_OK
EOS
  expect_exit
  expect_order "title 110 \"Updating Target Firmware to QOX@127.0.0.2\"" \
    'msgbox "QOX Firwmare Upgrade Error" "Upgrade Failed: QOX not responding after firmware upload"'
  expect_not "open 111"
  # ten polls after the upload, on top of the status request and the upgrade command
  expect_sim_count 12 '"event":"http_accept"'
}

# The device stops acknowledging: fwpush waits the reflash time out, then says so.
case_push_tftp_timeout() {
  sim $FAST_SIM --silent-after 3 --silent-listen-ms 20000
  run fwpush <<EOS
clock 50
$SCRIPT_PUSH_OK
EOS
  expect_exit
  expect_order "title 110 \"Updating Target Firmware to QOX@127.0.0.2\"" \
    'msgbox "QOX Firwmare Upgrade Error" "Upgrade Failed: Firmware Upload Incomplete"'
  expect_not "open 111"
  expect_not "TFTP time out"
}

# Two-image build: the transition image under .bi0, then the target under a new .bi1.
case_two_image() {
  sim $FAST_SIM
  run fwpush-two-image <<EOS
clock 50
random 4660
on 139: press 1
on 101: set 1000 127.0.0.2; press 1
on 304: press 1
on 111: press 1
EOS
  expect_exit
  expect_not "msgbox"
  expect_order "end 304 1" "title 110 \"Updating Transition Firmware to QOX@127.0.0.2\"" \
    "title 110 \"Updating Target Firmware to QOX@127.0.0.2\"" \
    "title 111 \"QOX@127.0.0.2 Upgrade Successful!\"" "text 111 1004 \"$IMAGE_VERSION\""
  expect_sim_count 2 '"event":"upgrade_command"'
  expect_sim '"event":"upgrade_command".*"name":"/qox1234.bi0"'
  expect_sim '"event":"upgrade_command".*"name":"/qox1234.bi1"'
  grep '"event":"tftp_done"' "$SIMLOG" | head -1 | grep -q "\"sha256\":\"$TRANSITION_SHA\".*\"good\":true" ||
    fail "the first transfer was not the transition image"
  grep '"event":"tftp_done"' "$SIMLOG" | sed -n 2p | grep -q "\"sha256\":\"$IMAGE_SHA\".*\"good\":true" ||
    fail "the second transfer was not the target image"
}

# Three addresses on the PC; the second one chosen is where the device fetches from.
case_second_local_address() {
  ip addr add 127.0.0.11/8 dev lo
  ip addr add 127.0.0.12/8 dev lo
  sim --expect-image "$IMAGE" $FAST_SIM
  run fwpush <<EOS
clock 50
random 4660
on 139: press 1
on 101: set 1000 127.0.0.2; select 1017 1; press 1
on 103: press 1
on 111: press 1
EOS
  expect_exit
  expect_not "msgbox"
  expect_order 'list 101 1017 "127.0.0.1"' 'list 101 1017 "127.0.0.11"' 'list 101 1017 "127.0.0.12"'
  expect_sim '"event":"http_request","t_ms":[0-9.]+,"peer":"127.0.0.11:'
  expect_sim '"event":"upgrade_command","t_ms":[0-9.]+,"server":"127.0.0.11","port":69,"name":"/qox1234.bi1"'
  expect_sim "\"event\":\"tftp_done\".*\"good\":true"
}
