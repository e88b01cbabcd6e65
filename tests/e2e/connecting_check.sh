#!/bin/sh
# A device request's connecting dialog in recovery mode keeps its Cancel when the locate
# worker reports "found" while the HTTP wait goes on (see connecting_probe.cpp).
#   connecting_check.sh PROBE STUB_WEB_DEVICE    (inside tests/netns-run)
probe=$1 stub=$2
. "$(dirname "$0")/../lib/harness.sh"
harness_traps
work_dir dir
start_ready "$dir/stub.log" ready 10 - "$stub" --address 127.0.0.2 --answer 0 --run-for 60 --log "$dir/stub.log" ||
  die "the web stand-in did not start"
printf 'timeout 60\non 105: wait 1500; press 2\n' > "$dir/script"
run_scripted "$dir/transcript" "$probe" "$dir/script"
rc=$?
cat "$dir/transcript"
fail_goes_on
[ "$rc" = 0 ] || fail "exit code $rc, expected 0"
grep -q '^end 105 1$' "$dir/transcript" &&
  fail "the locate worker's OK ended (hid) the device request's dialog"
grep -qxF 'msgbox "QOX Firwmare Upgrade Error" "Recovery Failed: Cannot find the specified device!"' \
  "$dir/transcript" || fail "no recovery failure message after Cancel"
[ "$(tail -n 1 "$dir/transcript")" = "exit 0" ] ||
  fail "the transcript does not end with \"exit 0\""
[ "$FAILURES" = 0 ]
