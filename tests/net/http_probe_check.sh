#!/bin/sh
# Runs http_probe in one mode and checks its transcript for the fatal message box and a
# clean exit with code 0.  Usage: http_probe_check.sh PROBE MODE MESSAGE
probe=$1 mode=$2 message=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'timeout 120\n' > "$dir/script"
"$probe" "$dir/script" "$mode" 2> "$dir/transcript"
rc=$?
cat "$dir/transcript"
status=0
if [ "$rc" != 0 ]; then echo "FAIL: exit code $rc, expected 0"; status=1; fi
if ! grep -qxF "msgbox \"QOX Firwmare Upgrade Error\" \"$message\"" "$dir/transcript"; then
  echo "FAIL: no message box \"$message\""; status=1
fi
if [ "$(tail -n 1 "$dir/transcript")" != "exit 0" ]; then
  echo "FAIL: the transcript does not end with \"exit 0\""; status=1
fi
exit $status
