#!/bin/sh
# Runs one end-to-end case of fwrescue's recovery path inside the private test network:
#   recovery_run.sh CASE BUILD_DIR
# Each case starts its peer (the simulated device `qoxsim --recovery` at 127.0.0.2, or
# recovery_peer, a stand-in that misbehaves on purpose), runs fwrescue-scripted with a
# script, and states what the transcript and the peer's log must show. Everything started
# here is stopped here, by pid.
set -u
case_name=$1
build=$2

QOXSIM=$build/sim/qoxsim
PEER=$build/tests/recovery_peer
FWRESCUE=$build/fwrescue/fwrescue-scripted
IMAGE=$build/firmware/qox5102.bin
SERIAL=QX0000123456

work=$(mktemp -d)
TRANSCRIPT=$work/transcript
PEERLOG=$work/peer.log
peer_pid=
failures=0
RC=

stop_peer() {
  if [ -n "$peer_pid" ]; then
    kill "$peer_pid" 2>/dev/null
    wait "$peer_pid" 2>/dev/null
    peer_pid=
  fi
}
cleanup() {
  stop_peer
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "FAIL [$case_name]: $*" >&2
  failures=$((failures + 1))
}

# wait_ready FILE PATTERN: up to 10 s for the peer to say it listens.
wait_ready() {
  i=0
  while [ $i -lt 100 ]; do
    if grep -Eq "$2" "$1" 2>/dev/null; then return 0; fi
    if ! kill -0 "$peer_pid" 2>/dev/null; then
      fail "peer did not start: $(cat "$1")"
      return 1
    fi
    sleep 0.1
    i=$((i + 1))
  done
  fail "peer not ready within 10 s"
  return 1
}

# sim [qoxsim options]: the device in recovery mode at 127.0.0.2.
sim() {
  "$QOXSIM" --address 127.0.0.2 --recovery --serial "$SERIAL" "$@" >"$PEERLOG" 2>&1 &
  peer_pid=$!
  wait_ready "$PEERLOG" '"event":"ready"'
}

# peer [recovery_peer options]
peer() {
  "$PEER" --log "$PEERLOG" "$@" &
  peer_pid=$!
  wait_ready "$PEERLOG" '^ready'
}

# run: the script on standard input; a generous script timeout guards against a hang.
# It runs at the end of a pipe, in a subshell, so the exit code goes through a file.
run() {
  { echo "timeout 240"; cat; } >"$work/script"
  "$FWRESCUE" "$work/script" 2>"$TRANSCRIPT" >/dev/null </dev/null
  echo $? >"$work/rc"
}

expect() {
  grep -Fqx -- "$1" "$TRANSCRIPT" || fail "transcript lacks: $1"
}
expect_not() {
  if grep -Fq -- "$1" "$TRANSCRIPT"; then fail "transcript has: $(grep -F -- "$1" "$TRANSCRIPT" | head -1)"; fi
}
expect_order() {
  from=1
  for line in "$@"; do
    at=$(tail -n +"$from" "$TRANSCRIPT" | grep -Fxn -- "$line" | head -1 | cut -d: -f1)
    if [ -z "$at" ]; then
      fail "transcript lacks, in order: $line"
      return
    fi
    from=$((from + at))
  done
}
expect_exit() {
  RC=$(cat "$work/rc" 2>/dev/null)
  [ "$RC" = 0 ] || fail "exit code $RC"
  last=$(tail -n 1 "$TRANSCRIPT")
  [ "$last" = "exit 0" ] || fail "last transcript line is '$last', not 'exit 0'"
}
expect_log() {
  grep -Eq -- "$1" "$PEERLOG" || fail "peer log lacks: $1"
}
expect_log_count() {
  n=$(grep -Ec -- "$2" "$PEERLOG")
  [ "$n" = "$1" ] || fail "peer log has $n lines (not $1) matching: $2"
}

RECOVERY_FAILED='msgbox "QOX Firwmare Upgrade Error" "Recovery Failed: Cannot find the specified device!"'

# The serial number typed in lower case; the run up to the confirmation.
choose_recovery() {
  cat <<EOS
on 141: press 1029
on 142: set 1027 $1; select 1017 0; press 1
EOS
}

# --- cases ---

# A whole recovery against the simulated device: located by its serial, confirmed, told
# to fetch /qox1234.bin from the listener, image delivered through the group, success.
case_whole() {
  sim --expect-image "$IMAGE" --expect-transfer || return
  {
    echo "clock 20"
    echo "random 4660"
    choose_recovery qx0000123456
    echo "on 103: press 1"
    echo "on 111: press 1"
  } | run
  expect_exit
  expect "title 105 \"Connecting with QOX@$SERIAL\""
  expect "end 105 1"
  expect 'text 103 1003 "000E081A2B3C"'
  expect "text 103 1002 \"$SERIAL\""
  expect 'text 103 1006 "QOX-5102"'
  expect 'text 103 1004 "5.2.5(GW001)"'
  expect 'text 103 1005 "1.0.1"'
  expect "title 111 \"QOX@$SERIAL Upgrade Successful!\""
  expect_not 'msgbox'
  expect_log "\"event\":\"recovery_request\".*\"kind\":0,\"serial\":\"$SERIAL\",\"answered\":true"
  expect_log "\"event\":\"recovery_request\".*\"kind\":2,\"serial\":\"$SERIAL\",\"tftp_port\":[1-9][0-9]*,\"name\":\"/qox1234.bin\",\"answered\":true"
  expect_log '"event":"tftp_start".*"name":"/qox1234.bin".*"multicast":true'
  expect_log '"event":"tftp_rx".*"op":"OACK"'
  expect_log '"event":"tftp_done".*"complete":true.*"good":true'
  expect_log '"event":"reflash_done"'
}

# Nobody answers: five requests, then the recovery failure message.
case_no_device() {
  peer --answer-on 0 || return
  {
    echo "clock 50"
    choose_recovery "$SERIAL"
  } | run
  expect_exit
  expect "$RECOVERY_FAILED"
  expect_not 'open 103'
  expect_log_count 5 '^request [0-9]+ len=160 kind=0 magic=RECM serial=QX0000123456$'
}

# The user cancels while the search runs (real clock: the search would last 12.5 s).
case_cancel_search() {
  peer --answer-on 0 || return
  {
    choose_recovery "$SERIAL"
    echo "on 105: wait 300; press 2"
  } | run
  expect_exit
  expect "$RECOVERY_FAILED"
  expect_not 'end 105 1'
  expect_not 'open 103'
}

# Command 1 while the search runs, as Enter gives it in a dialog without a default button:
# it is not the worker's "found". The search goes on, the second request is answered (real
# clock: 2.5 s per request), and the confirmation shows the device's fields. Before, the
# dialog ended with 1 at once, read the empty reply and the run ended without a word.
case_enter_during_search() {
  peer --answer-on 2 || return
  {
    choose_recovery "$SERIAL"
    echo "on 105: wait 300; press 1"
    echo "on 103: press 2"
  } | run
  expect_exit
  expect_order 'end 105 1' 'text 103 1006 "QOX-PEER"'
  expect "text 103 1002 \"$SERIAL\""
  expect 'msgbox "QOX Firwmare Upgrade Error" "Upgrade Failed: User Abort"'
  expect_log_count 2 '^request '
  expect_log '^answered 2$'
}

# A device that gives 0.0.0.0 as its address: the run ends without a word.
case_reply_address_zero() {
  sim --reply-address 0.0.0.0 || return
  {
    echo "clock 20"
    choose_recovery "$SERIAL"
  } | run
  expect_exit
  expect 'end 105 1'
  expect_not 'msgbox'
  expect_not 'open 103'
}

# Port 4811 taken: the bind message with the error code, then the recovery failure.
case_port_taken() {
  peer --hold-port 4811 || return
  {
    echo "clock 50"
    choose_recovery "$SERIAL"
  } | run
  expect_exit
  expect_order 'msgbox "Error" "Binding socket failed! Error: 98"' "$RECOVERY_FAILED"
}

# Datagrams that are not replies (a looped-back 160-byte request, 99 and 101 bytes) come
# before the real reply: they are passed over and the polls go on to the reply, which
# arrives for the first request.
case_junk_before_reply() {
  peer --junk --answer-on 1 --reply-address 127.0.0.3 || return
  {
    echo "clock 20"
    choose_recovery "$SERIAL"
    echo "on 103: press 2"
  } | run
  expect_exit
  expect 'end 105 1'
  expect 'text 103 1006 "QOX-PEER"'
  expect 'text 103 1003 "000E081A2B3C"'
  expect 'text 103 1004 "9.8.7(PEER)"'
  expect 'text 103 1005 "6.5"'
  expect 'msgbox "QOX Firwmare Upgrade Error" "Upgrade Failed: User Abort"'
  expect_log_count 1 '^request '
  expect_log '^answered 1$'
}

# A 20-character serial number is cut to 19 in the title and in the request.
case_long_serial() {
  peer --answer-on 1 --serial ABCDEFGHIJ012345678 || return
  {
    echo "clock 20"
    choose_recovery abcdefghij0123456789
    echo "on 103: press 2"
  } | run
  expect_exit
  expect 'title 105 "Connecting with QOX@ABCDEFGHIJ012345678"'
  expect_log '^request 1 len=160 kind=0 magic=RECM serial=ABCDEFGHIJ012345678$'
  expect 'text 103 1002 "ABCDEFGHIJ012345678"'
}

if ! command -v "case_$case_name" >/dev/null 2>&1; then
  echo "no case $case_name" >&2
  exit 2
fi
"case_$case_name"
stop_peer
if [ "$failures" -ne 0 ]; then
  echo "--- transcript" >&2
  cat "$TRANSCRIPT" >&2
  echo "--- peer log" >&2
  cat "$PEERLOG" >&2
  exit 1
fi
echo "PASS [$case_name]"
