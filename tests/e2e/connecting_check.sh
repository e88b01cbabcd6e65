#!/bin/sh
# A device request's connecting dialog in recovery mode keeps its Cancel when the locate
# worker reports "found" while the HTTP wait goes on (see connecting_probe.cpp).
#   connecting_check.sh PROBE STUB_WEB_DEVICE    (inside tests/netns-run)
probe=$1 stub=$2
dir=$(mktemp -d)
stub_pid=
cleanup() {
  [ -n "$stub_pid" ] && kill "$stub_pid" 2>/dev/null && wait "$stub_pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
"$stub" --address 127.0.0.2 --answer 0 --run-for 60 --log "$dir/stub.log" &
stub_pid=$!
i=0
until grep -q ready "$dir/stub.log" 2>/dev/null; do
  [ $i -ge 100 ] && { echo "FAIL: the web stand-in did not start"; exit 1; }
  sleep 0.1
  i=$((i + 1))
done
printf 'timeout 60\non 105: wait 1500; press 2\n' > "$dir/script"
"$probe" "$dir/script" 2> "$dir/transcript"
rc=$?
cat "$dir/transcript"
status=0
[ "$rc" = 0 ] || { echo "FAIL: exit code $rc, expected 0"; status=1; }
grep -q '^end 105 1$' "$dir/transcript" &&
  { echo "FAIL: the locate worker's OK ended (hid) the device request's dialog"; status=1; }
grep -qxF 'msgbox "QOX Firwmare Upgrade Error" "Recovery Failed: Cannot find the specified device!"' \
  "$dir/transcript" || { echo "FAIL: no recovery failure message after Cancel"; status=1; }
[ "$(tail -n 1 "$dir/transcript")" = "exit 0" ] ||
  { echo "FAIL: the transcript does not end with \"exit 0\""; status=1; }
exit $status
