#!/bin/sh
# fwfleet upgrade: twenty simulated devices at once (program clock 5 times faster, so the
# 34.976 s reflash wait takes 7 s): each receives the image byte for byte and sees what the
# dialog program sends: the 53-byte status request, the upgrade command naming our
# address, a TFTP port of ours and a fresh /qoxN.bi1, the 26-byte OACK (tsize, timeout 5)
# from that very port, DATA in lock-step from it and re-sends only after a silent tick;
# the report says success for each. Then a fleet where one device refuses our password,
# one stays silent after its reflash and one is another model: those three are reported
# with the dialog program's messages (the other model is sent nothing but the status
# request), the rest succeed, exit 1.
#   fleet_upgrade.sh FWFLEET QOXSIM IMAGE
. "$(dirname "$0")/../net/sim_lib.sh"
. "$(dirname "$0")/fleet_lib.sh"
SPEED=5
TICK_MS=$((100 / SPEED))

# --- twenty at once --------------------------------------------------------------------
mkdir -p "$T/a" "$T/b"
start_sim "$T/a/process.log" --devices 20 --log-dir "$T/a" --run-for 200 --strict-requests \
  --expect-image "$IMAGE" --expect-transfer --reflash-ms 300
ADDRESSES=$(i=2; while [ $i -le 21 ]; do printf '127.0.0.%d ' $i; i=$((i + 1)); done)
# shellcheck disable=SC2086
FWFLEET_TEST_CLOCK_SPEED=$SPEED fleet upgrade --yes --jobs 20 --report "$T/a/report" $ADDRESSES
check "twenty devices: exit status" 0 "$RC"
has "$T/out" '^20 of 20 succeeded$' "summary: 20 of 20"
check "report: one line per device" 20 "$(wc -l < "$T/a/report")"
ports=""
for a in $ADDRESSES; do
  log=$T/a/$a.log
  grep '"event":"http_request"' "$log" | head -n 1 | grep -q '"len":53,"bytes":"GET /admin/advanced HTTP/1.1\\r\\nHost: 192.168.2.110\\r\\n\\r\\n"' ||
    bad "$a: the first request is not the 53-byte status request"
  command=$(grep '"event":"upgrade_command"' "$log")
  port=$(echo "$command" | sed -n 's/.*"server":"127\.0\.0\.1","port":\([0-9]*\),"name":"\/qox[0-9a-f]\{1,4\}\.bi1"}$/\1/p')
  [ -n "$port" ] && [ "$port" -ge 69 ] && [ "$port" -le 168 ] || { bad "$a: upgrade command $command"; continue; }
  ports="$ports $port"
  grep -q "\"event\":\"http_request\".*\"bytes\":\"GET /admin/upgrade?tftp://127.0.0.1:$port/qox[0-9a-f]*\.bi1 HTTP/1.1\\\\r\\\\nHost: 192.168.2.110\\\\r\\\\n\\\\r\\\\n\"" "$log" ||
    bad "$a: the upgrade command's request is not the dialog program's"
  grep -q "\"event\":\"tftp_rx\".*\"op\":\"OACK\",\"block\":-1,\"len\":26,\"from\":\"127.0.0.1:$port\"" "$log" ||
    bad "$a: no 26-byte OACK from port $port"
  grep -q '"event":"tftp_option".*"name":"tsize","value":"1000458"' "$log" &&
    grep -q '"event":"tftp_option".*"name":"timeout","value":"5"' "$log" || bad "$a: OACK options"
  others=$(grep '"event":"tftp_rx"' "$log" | grep -vc "\"from\":\"127.0.0.1:$port\"")
  [ "$others" -eq 0 ] || bad "$a: $others datagrams from another port than $port"
  grep -q "\"event\":\"tftp_done\".*\"complete\":true.*\"sha256\":\"$IMAGE_SHA\".*\"good\":true" "$log" ||
    bad "$a: not the image byte for byte"
  sh "$(dirname "$0")/../e2e/tftp_wire_check.sh" "$log" $((TICK_MS - 2)) >"$T/wire" ||
    bad "$a: $(cat "$T/wire")"
  grep -q "\"device\":\"$a\",\"address\":\"$a\",\"outcome\":\"success\",\"message\":\"\",.*\"version_before\":\"5.2.5(GW001)\",\"version_after\":\"$IMAGE_VERSION\",\"bytes\":1000458,\"image_size\":1000458," "$T/a/report" ||
    bad "$a: report line $(grep "\"device\":\"$a\"" "$T/a/report")"
done
[ "$fails" -eq 0 ] && ok "each of the twenty: status request, command, OACK and DATA from its port, lock-step, the image whole, success reported"
check "twenty transfers, twenty different ports" 20 "$(echo $ports | tr ' ' '\n' | sort -u | wc -l)"
stop_sim $SIM_PID
check "qoxsim: every device's checks held" 0 "$RC"

# --- three of seven fail ---------------------------------------------------------------
cat > "$T/table" <<'ROWS'
# device K plays 127.0.0.(K+1)
2 --digest-user admin --digest-password s3cret
4 --after-reflash silent --silent-close-ms 200
5 --product QOX-740
ROWS
start_sim "$T/b/process.log" --devices 7 --log-dir "$T/b" --run-for 200 --device-file "$T/table" \
  --expect-image "$IMAGE" --reflash-ms 300
printf 'not-the-password\n' > "$T/pw"
FWFLEET_TEST_CLOCK_SPEED=$SPEED fleet upgrade --yes --report "$T/b/report" --password-file "$T/pw" \
  127.0.0.2 127.0.0.3 127.0.0.4 127.0.0.5 127.0.0.6 127.0.0.7 127.0.0.8
check "three failing devices: exit status" 1 "$RC"
has "$T/out" '^4 of 7 succeeded$' "summary: 4 of 7"
has "$T/out" '^127\.0\.0\.3 +failed +- +- .*Upgrade Failed: credentials refused$' "summary row: wrong password"
has "$T/out" '^127\.0\.0\.5 +failed +5\.2\.5\(GW001\) .*Upgrade Failed: QOX not responding after firmware upload$' "summary row: silent after the reflash"
has "$T/out" '^127\.0\.0\.6 +failed .*Upgrade Failed: Model not matching \(device QOX-740, image QOX-5102\)$' "summary row: another model"
has "$T/b/report" '"device":"127.0.0.3",.*"outcome":"failed","message":"Upgrade Failed: credentials refused"' "report: wrong password"
has "$T/b/report" '"device":"127.0.0.5",.*"outcome":"failed","message":"Upgrade Failed: QOX not responding after firmware upload"' "report: silent after the reflash"
has "$T/b/report" '"device":"127.0.0.6",.*"outcome":"failed","message":"Upgrade Failed: Model not matching' "report: another model"
for a in 127.0.0.2 127.0.0.4 127.0.0.7 127.0.0.8; do
  has "$T/b/report" "\"device\":\"$a\",.*\"outcome\":\"success\"" "report: $a succeeded"
done
has "$T/b/127.0.0.5.log" "\"event\":\"tftp_done\".*\"sha256\":\"$IMAGE_SHA\".*\"good\":true" "127.0.0.5 had the image before it went silent"
hasnt "$T/b/127.0.0.3.log" '"event":"upgrade_command"' "127.0.0.3 was told nothing after refusing the password"
hasnt "$T/b/127.0.0.6.log" '"event":"upgrade_command"' "127.0.0.6, another model, was told nothing"
check "127.0.0.6 saw the status request only" 1 "$(grep -c '"event":"http_request"' "$T/b/127.0.0.6.log")"
stop_sim $SIM_PID

# --- Ctrl-C: no further device starts, the started ones are seen through ---------------
mkdir -p "$T/c"
start_sim "$T/c/process.log" --devices 6 --log-dir "$T/c" --run-for 200 --expect-image "$IMAGE" --reflash-ms 300
FWFLEET_TEST_CLOCK_SPEED=$SPEED "$FWFLEET" upgrade --yes --jobs 1 --report "$T/c/report" \
  127.0.0.2 127.0.0.3 127.0.0.4 127.0.0.5 127.0.0.6 127.0.0.7 >"$T/out" 2>"$T/err" </dev/null &
FLEET_PID=$!
track_pid $FLEET_PID
i=0
until grep -q '"event":"tftp_start"' "$T/c/127.0.0.2.log" 2>/dev/null; do
  i=$((i + 1)); [ $i -ge 300 ] && break; sleep 0.1
done
kill -INT $FLEET_PID
wait $FLEET_PID; fleet_rc=$?
untrack_pid $FLEET_PID
check "Ctrl-C: exit status" 1 "$fleet_rc"
has "$T/err" 'interrupted: no further device is started' "Ctrl-C: said what it does"
started=0 skipped=0
for k in 2 3 4 5 6 7; do
  a=127.0.0.$k
  line=$(grep "\"device\":\"$a\"" "$T/c/report")
  case $line in
    *'"outcome":"success"'*)
      started=$((started + 1))
      grep -q "\"event\":\"tftp_done\".*\"good\":true" "$T/c/$a.log" || bad "Ctrl-C: $a reported upgraded without a good transfer" ;;
    *'"outcome":"not_started","message":"not started: interrupted"'*)
      skipped=$((skipped + 1))
      if grep -q '"event":"http_request"' "$T/c/$a.log"; then bad "Ctrl-C: $a was not started but got a request"; fi ;;
    *) bad "Ctrl-C: $a neither upgraded nor left alone: $line" ;;
  esac
done
[ $started -ge 1 ] && [ $skipped -ge 1 ] && [ $((started + skipped)) -eq 6 ] &&
  ok "Ctrl-C: $started upgraded to the end, $skipped never touched" || bad "Ctrl-C: $started upgraded, $skipped left alone"
stop_sim $SIM_PID

# --- devices that hold the upgrade command open while they fetch and reflash -----------
# Three of six answer the command only after fetching the image and restarting: one
# within our reflash wait, one after it (the polls wait for that answer), one behind a
# Digest login (its command and its polls share the login). Then one that holds it past
# one more reflash time: reported, not waited for without end.
mkdir -p "$T/d" "$T/e"
cat > "$T/table" <<'ROWS'
2 --hold-upgrade-reply-ms 3000
4 --hold-upgrade-reply-ms 10000
6 --hold-upgrade-reply-ms 3000 --digest-user admin --digest-password s3cret
ROWS
start_sim "$T/d/process.log" --devices 6 --log-dir "$T/d" --run-for 200 --device-file "$T/table" \
  --expect-image "$IMAGE" --expect-transfer --reflash-ms 300
printf 's3cret\n' > "$T/pw"
FWFLEET_TEST_CLOCK_SPEED=$SPEED fleet upgrade --yes --report "$T/d/report" --password-file "$T/pw" \
  127.0.0.2 127.0.0.3 127.0.0.4 127.0.0.5 127.0.0.6 127.0.0.7
check "commands held open: exit status" 0 "$RC"
has "$T/out" '^6 of 6 succeeded$' "commands held open: 6 of 6"
for k in 2 3 4 5 6 7; do
  a=127.0.0.$k
  grep -q "\"event\":\"tftp_done\".*\"sha256\":\"$IMAGE_SHA\".*\"good\":true" "$T/d/$a.log" &&
    grep -q "\"device\":\"$a\",.*\"outcome\":\"success\".*\"version_after\":\"$IMAGE_VERSION\"" "$T/d/report" ||
    bad "commands held open: $a not upgraded byte for byte: $(grep "\"device\":\"$a\"" "$T/d/report")"
done
[ "$fails" -eq 0 ] && ok "commands held open: each device has the image byte for byte and the new version"
check "commands held open: three devices held the reply" 3 "$(cat "$T"/d/127.0.0.*.log | grep -c '"event":"upgrade_reply_sent"')"
stop_sim $SIM_PID
check "commands held open: every device's checks held" 0 "$RC"

start_sim "$T/e/process.log" --devices 2 --log-dir "$T/e" --run-for 200 --device 2 '--hold-upgrade-reply-ms 120000' \
  --expect-image "$IMAGE" --reflash-ms 300
FWFLEET_TEST_CLOCK_SPEED=$SPEED fleet upgrade --yes --report "$T/e/report" 127.0.0.2 127.0.0.3
check "command held past the bound: exit status" 1 "$RC"
has "$T/e/report" '"device":"127.0.0.3",.*"outcome":"failed","message":"Upgrade Failed: QOX still holds the upgrade command open after the reflash wait"' \
  "command held past the bound: reported"
has "$T/e/report" '"device":"127.0.0.2",.*"outcome":"success"' "command held past the bound: the other device upgraded"
has "$T/e/127.0.0.3.log" "\"event\":\"tftp_done\".*\"sha256\":\"$IMAGE_SHA\".*\"good\":true" \
  "command held past the bound: the image was served while the command was out"
stop_sim $SIM_PID
finish
