#!/bin/sh
# qoxsim playing many devices in one process: three devices from one command and a
# device table (one with a password and another product, one with random TFTP faults),
# each answering on its own address with its own identity, fetching the image on its own
# upgrade command and checking it byte for byte in its own log; a fleet where one device
# gets other bytes fails that device only; bad tables are refused; 250 devices come up.
# Usage: sim_fleet.sh QOXSIM
QOXSIM=$1
. "$(dirname "$0")/sim_lib.sh"
command -v in.tftpd >/dev/null || { echo "in.tftpd missing (Debian tftpd-hpa)"; exit 77; }
T=$(mktemp -d)
D=$T/srv
mkdir -p "$D" "$T/a" "$T/b" "$T/big"
chmod 755 "$T" "$D"
trap 'cleanup; rm -rf "$T"' EXIT
{ printf 'QoX5102 FiRmWaRe'; head -c 76 /dev/zero; printf '5.2.13(GW002)'; head -c 23 /dev/zero
  head -c 20000 /dev/urandom; } > "$D/fw.bin"
head -c 20128 /dev/urandom > "$D/other.bin"
chmod 644 "$D"/*
FW_SHA=$(sha256sum "$D/fw.bin" | cut -d' ' -f1)
# tftpd-hpa re-sends after 20 ms, so the lossy device's transfer stays short.
in.tftpd -L -s -T 20000 -a 127.0.0.1:69 "$D" & TFTPD=$!
sleep 0.3
kill -0 $TFTPD 2>/dev/null || { in.tftpd -L -s -T 20000 -a :69 "$D" & TFTPD=$!; }
PIDS="$PIDS $TFTPD"

code() { curl -s -m 10 -o /dev/null -w '%{http_code}' "$@"; }
upgrade() { code "http://$1/admin/upgrade?tftp://127.0.0.1:69/fw.bin" ${2:+--digest -u "$2"}; }
wait_log() {  # wait_log FILE PATTERN: up to 30 s
  i=0
  until grep -q "$2" "$1" 2>/dev/null; do i=$((i + 1)); [ $i -ge 300 ] && return 1; sleep 0.1; done
}

# --- three devices, a table file -------------------------------------------------------
cat > "$T/table" <<'ROWS'
# device  flags
2 --digest-user admin --digest-password s3cret --product QOX-740
3 --loss 20 --dup 5 --seed 7   # a lossy path
ROWS
start_sim "$T/a/process.log" --devices 3 --log-dir "$T/a" --device-file "$T/table" --run-for 120 \
  --expect-image "$D/fw.bin" --expect-transfer --reflash-ms 300
P=$SIM_PID
grep -q '"event":"ready","t_ms":[0-9.]*,"devices":3' "$T/a/process.log" && ok "process log: ready with 3 devices" || bad "no fleet ready"
for a in 127.0.0.2 127.0.0.3 127.0.0.4; do
  grep -q '"event":"ready"' "$T/a/$a.log" && ok "$a has its own log with ready" || bad "no ready in $a.log"
done
# address | curl flags | status | text the page must hold
while IFS='|' read -r addr flags want text; do
  [ -z "$addr" ] && continue
  # shellcheck disable=SC2086
  got=$(curl -s -m 10 -w '\n%{http_code}' $flags "http://$addr/admin/advanced")
  check "$addr $flags: status" "$want" "$(echo "$got" | tail -n 1)"
  echo "$got" | grep -q "$text" && ok "  page holds $text" || bad "  page lacks $text"
done <<TABLE
127.0.0.2||200|Serial Number:</td><td>QX0000123456<br>
127.0.0.3||401|401 Unauthorized
127.0.0.3|--digest -u admin:s3cret|200|<b>QOX-740</b>
127.0.0.3|--digest -u admin:s3cret|200|QX0000123002<br>
127.0.0.4||200|<b>000E081A2B3E</b>
127.0.0.4||200|<b>QOX-5102</b>
TABLE
check "upgrade command to 127.0.0.2" 200 "$(upgrade 127.0.0.2)"
check "upgrade command to 127.0.0.3 with the password" 200 "$(upgrade 127.0.0.3 admin:s3cret)"
check "upgrade command to 127.0.0.4" 200 "$(upgrade 127.0.0.4)"
for a in 127.0.0.2 127.0.0.3 127.0.0.4; do
  if wait_log "$T/a/$a.log" '"event":"reflash_done"'; then
    grep -q "\"event\":\"tftp_done\".*\"complete\":true.*\"sha256\":\"$FW_SHA\".*\"good\":true" "$T/a/$a.log" &&
      ok "$a fetched the image byte for byte" || bad "$a: $(grep tftp_done "$T/a/$a.log")"
  else
    bad "$a did not reflash: $(grep -E 'tftp_done|check_failed' "$T/a/$a.log" | head -3)"
  fi
done
check "faults only on 127.0.0.4: 127.0.0.2" 0 "$(grep -c '"event":"tftp_fault"' "$T/a/127.0.0.2.log")"
check "faults only on 127.0.0.4: 127.0.0.3" 0 "$(grep -c '"event":"tftp_fault"' "$T/a/127.0.0.3.log")"
[ "$(grep -c '"event":"tftp_fault".*"fault":"drop_' "$T/a/127.0.0.4.log")" -gt 0 ] && ok "127.0.0.4 dropped datagrams" \
  || bad "127.0.0.4 logged no drop"
grep -q '"event":"start".*"seed":7,' "$T/a/127.0.0.4.log" && ok "127.0.0.4 logs its seed 7" || bad "seed not in 127.0.0.4.log"
check "Digest events only in 127.0.0.3's log" 0 "$(grep -c '"event":"digest"' "$T/a/127.0.0.2.log" "$T/a/127.0.0.4.log" | awk -F: '{s += $2} END {print s}')"
stop_pid $P; check "fleet exit status when every device's checks held" 0 $RC
grep -q '"event":"exit".*"checks_failed":0,"devices":3,"failed_devices":""' "$T/a/process.log" && ok "process exit names no device" \
  || bad "process exit: $(grep '"exit"' "$T/a/process.log")"

# --- one device of two gets other bytes: only it fails ---------------------------------
start_sim "$T/b/process.log" --devices 2 --log-dir "$T/b" --device 2 "--expect-image $D/other.bin" --run-for 60 \
  --expect-image "$D/fw.bin" --reflash-ms 100
P=$SIM_PID
upgrade 127.0.0.2 >/dev/null; upgrade 127.0.0.3 >/dev/null
wait_log "$T/b/127.0.0.2.log" '"event":"tftp_done"'
wait_log "$T/b/127.0.0.3.log" '"event":"tftp_done"'
stop_pid $P; check "fleet exit status when one device got other bytes" 1 $RC
check "127.0.0.2's own check held" 0 "$(grep -c '"check_failed"' "$T/b/127.0.0.2.log")"
grep -q '"event":"check_failed".*"check":"tftp_image"' "$T/b/127.0.0.3.log" && ok "127.0.0.3 failed its image check" \
  || bad "127.0.0.3 did not fail its check"
grep -q '"failed_devices":"127.0.0.3"' "$T/b/process.log" && ok "process exit names 127.0.0.3" || bad "$(grep '"exit"' "$T/b/process.log")"

# --- tables that are refused (exit 2) ---------------------------------------------------
while IFS='|' read -r name flags; do
  [ -z "$name" ] && continue
  # shellcheck disable=SC2086
  eval "set -- $flags"
  "$QOXSIM" --run-for 5 --log "$T/refused.log" "$@" 2>/dev/null
  check "refused: $name" 2 $?
done <<TABLE
a row naming its own address|--devices 2 --log-dir $T/b --device 2 '--address 127.0.0.9'
a row for a device beyond N|--devices 2 --log-dir $T/b --device 3 '--product X'
a row with a bad flag|--devices 2 --log-dir $T/b --device 2 '--loss 101'
more than 250 devices|--devices 251 --log-dir $T/b
several devices without a log directory|--devices 2
addresses beyond 127.0.0.0/8|--address 127.255.255.254 --devices 3 --log-dir $T/b
TABLE

# --- the upper bound: 250 devices in one process ----------------------------------------
"$QOXSIM" --devices 250 --log-dir "$T/big" --log "$T/big/process.log" --run-for 60 & P=$!
PIDS="$PIDS $P"
if wait_log "$T/big/process.log" '"event":"ready"'; then
  ok "250 devices ready ($(awk '/VmRSS/ {print $2 " kB"}' /proc/$P/status) resident, $(ls /proc/$P/task | wc -l) threads)"
  code http://127.0.0.251/admin/advanced >/dev/null
  curl -s -m 10 http://127.0.0.251/admin/advanced | grep -q 'QX0000123250<br>' && ok "device 250 answers at 127.0.0.251" \
    || bad "device 250 at 127.0.0.251 did not answer with its serial"
else
  bad "250 devices not ready: $(tail -3 "$T/big/process.log")"
fi
stop_pid $P; check "exit status of the 250" 0 $RC
finish
