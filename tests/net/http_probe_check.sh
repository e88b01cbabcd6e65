#!/bin/sh
# Runs http_probe in one mode and checks its transcript for the fatal message box and a
# clean exit with code 0.  Usage: http_probe_check.sh PROBE MODE MESSAGE
probe=$1 mode=$2 message=$3
. "$(dirname "$0")/../lib/harness.sh"
harness_traps
work_dir dir
printf 'timeout 120\n' > "$dir/script"
run_scripted "$dir/transcript" "$probe" "$dir/script" "$mode"
rc=$?
cat "$dir/transcript"
fail_goes_on
[ "$rc" = 0 ] || fail "exit code $rc, expected 0"
grep -qxF "msgbox \"QOX Firwmare Upgrade Error\" \"$message\"" "$dir/transcript" ||
  fail "no message box \"$message\""
[ "$(tail -n 1 "$dir/transcript")" = "exit 0" ] ||
  fail "the transcript does not end with \"exit 0\""
[ "$FAILURES" = 0 ]
