#!/bin/sh
# qoxsim's TFTP client against a real server (tftpd-hpa): byte-for-byte fetches, sizes
# that are and are not multiples of 512, the injected faults, and the device path around
# it: upgrade command, reflash (connections refused), new version from offset 92, and the
# after-reflash failure modes.
# Usage: sim_tftp.sh QOXSIM
QOXSIM=$1
. "$(dirname "$0")/sim_lib.sh"
command -v in.tftpd >/dev/null || { echo "in.tftpd missing (Debian tftpd-hpa)"; exit 77; }
work_dir T 755
D=$T/srv
mkdir -p "$D"
chmod 755 "$D"

# An image laid out like the embedded one: tag, version text at offset 92, 1,000,458 bytes.
{ printf 'QoX5102 FiRmWaRe'; head -c 76 /dev/zero; printf '5.2.13(GW002)'; head -c 23 /dev/zero
  head -c 1000330 /dev/urandom; } > "$D/fw.bin"
head -c 1024 /dev/urandom > "$D/b1024.bin"
head -c 1536 /dev/urandom > "$D/b1536.bin"
head -c 10 /dev/urandom > "$D/b10.bin"
: > "$D/empty.bin"
chmod 644 "$D"/*

start_tftpd "$D"

get() {  # get NAME LOG [flags...]: exit status of one --tftp-get
  n=$1 l=$2; shift 2
  "$QOXSIM" --address 127.0.0.2 --run-for 60 --log "$l" --tftp-get "127.0.0.1:69/$n" "$@"
  echo $?
}

tftpd_serves() { [ "$(get b10.bin "$T/probe.log" --expect-image "$D/b10.bin" --tftp-retries 1 --tftp-timeout-ms 300)" = 0 ]; }
poll_until 20 0.2 tftpd_serves || { bad "tftpd-hpa did not come up"; finish; }

for f in fw.bin b1024.bin b1536.bin b10.bin empty.bin; do
  check "fetch $f byte for byte" 0 "$(get $f "$T/$f.log" --expect-image "$D/$f")"
  grep -q '"event":"tftp_done".*"good":true' "$T/$f.log" || bad "  $f: no good tftp_done in the log"
done
# 1024 bytes: DATA 1, DATA 2 and an empty DATA 3.
grep -q '"event":"tftp_rx","t_ms":[0-9.]*,"op":"DATA","block":3,"len":4,' "$T/b1024.bin.log" \
  && ok "1024 bytes end with an empty block 3" || bad "no empty block 3 for 1024 bytes"
check "other bytes than expected" 1 "$(get b1024.bin "$T/mis.log" --expect-image "$D/b1536.bin")"
grep -q '"check":"tftp_image"' "$T/mis.log" && ok "  logged as an image check failure" || bad "  mismatch not logged"
check "missing file (server ERROR)" 1 "$(get nothere.bin "$T/miss.log")"

# Faults: name | flags | expected exit | log line pattern | least number of such lines
while IFS='|' read -r name flags want pat least; do
  [ -z "$name" ] && continue
  # shellcheck disable=SC2086
  check "fault: $name" "$want" "$(get b1536.bin "$T/fault.log" --expect-image "$D/b1536.bin" $flags)"
  c=$(grep -c "$pat" "$T/fault.log")
  [ "$c" -ge "$least" ] && ok "  log shows it ($c)" || bad "  log has $c lines of $pat, wanted $least"
done <<TABLE
drop ACK 2: server resends DATA 2|--drop-ack 2 --tftp-timeout-ms 5000|0|"op":"DATA","block":2,"len":516|2
drop ACK 0: server resends the OACK|--drop-ack 0 --tftp-timeout-ms 5000|0|"op":"OACK"|2
duplicate ACK 1|--dup-ack 1|0|"what":"ACK","block":1,|2
ACK 2 from another port|--ack-from-other-port 2|0|"fault":"ack_from_other_port","block":2|1
ERROR after block 1|--error-after 1|1|"what":"ERROR","block":1|1
silent after block 2: resends logged|--silent-after 2 --silent-listen-ms 3000|1|"block":2,"len":516,.*"silent":true|1
TABLE

# The device path: upgrade command, fetch, reflash, new version.
start_sim "$T/dev.log" --address 127.0.0.2 --run-for 120 --expect-image "$D/fw.bin" --expect-transfer --reflash-ms 1500
DEV=$SIM_PID
check "upgrade command answered" 200 "$(curl -s -m 20 -o /dev/null -w '%{http_code}' 'http://127.0.0.2/admin/upgrade?tftp://127.0.0.1:69/fw.bin')"
wait_line "$T/dev.log" '"event":"reflash_start"' 60
sleep 0.2
check "during the reflash the connection is refused (curl exit 7)" 7 "$(curl -s -m 5 -o /dev/null -w '%{exitcode}' http://127.0.0.2/admin/advanced)"
wait_line "$T/dev.log" '"event":"reflash_done"' 30
curl -s -m 20 http://127.0.0.2/admin/advanced > "$T/page"
grep -q '<td>Software Version:</td><td><b>5.2.13(GW002)</b>' "$T/page" && ok "new version from offset 92 after the reflash" \
  || bad "page after the reflash: $(grep Software "$T/page")"
stop_sim $DEV; check "device exit status after a good transfer" 0 $RC

# After-reflash failure modes: mode | curl exit status
while IFS='|' read -r mode want; do
  [ -z "$mode" ] && continue
  start_sim "$T/ar-$mode.log" --address 127.0.0.3 --run-for 120 --reflash-ms 200 --after-reflash "$mode" \
    --silent-close-ms 1000 --new-version 9.9.9
  P=$SIM_PID
  curl -s -m 20 -o /dev/null 'http://127.0.0.3/admin/upgrade?tftp://127.0.0.1:69/b1024.bin'
  wait_line "$T/ar-$mode.log" '"event":"reflash_done"' 30
  sleep 0.1
  check "after reflash: $mode" "$want" "$(curl -s -m 10 -o /dev/null -w '%{exitcode}' http://127.0.0.3/admin/advanced)"
  stop_sim $P
done <<TABLE
normal|0
empty|52
silent|52
refuse|7
TABLE

# An upgrade command that points outside 127.0.0.0/8 is refused, fetched from nowhere,
# and makes the run fail.
start_sim "$T/out.log" --address 127.0.0.4 --run-for 60
P=$SIM_PID
check "upgrade command to 198.51.100.1 refused" 400 "$(curl -s -m 20 -o /dev/null -w '%{http_code}' 'http://127.0.0.4/admin/upgrade?tftp://198.51.100.1:69/fw.bin')"
grep -q '"event":"tftp_start"' "$T/out.log" && bad "  a fetch was started" || ok "  no fetch started"
stop_sim $P; check "  exit status 1" 1 $RC
finish
