#!/bin/sh
# qoxsim's recovery responder: answers a hand-built locate request with the 100-byte reply
# (fields at their offsets, MAC as raw bytes, own address or --reply-address), ignores a
# wrong magic, serial, length or kind, and on a start-download request fetches the image
# with OACK and DATA arriving on the group and ACKs leaving from its own address.
# Usage: sim_recovery.sh QOXSIM PROBE
QOXSIM=$1
PROBE=$2
. "$(dirname "$0")/sim_lib.sh"
work_dir T
{ printf 'QoX5102 FiRmWaRe'; head -c 76 /dev/zero; printf '5.2.13(GW002)'; head -c 23 /dev/zero
  head -c 20000 /dev/urandom; } > "$T/fw.bin"

start_sim "$T/a.log" --address 127.0.0.2 --run-for 120 --recovery --serial QX0012AB --mac 00:0e:08:1a:2b:3c \
  --product QOX-5102 --software 5.2.5-rec --hardware HW20CHARACTERS_12345 --expect-image "$T/fw.bin" \
  --expect-transfer --reflash-ms 300
A=$SIM_PID
start_sim "$T/b.log" --address 127.0.0.3 --run-for 120 --recovery --serial QX0099 --reply-address 0.0.0.0
B=$SIM_PID

probe() { "$PROBE" "$@" > "$T/probe.out" 2>&1; echo $?; }

check "locate: reply with every field" 0 "$(probe --serial QX0012AB --expect serial=QX0012AB --expect product=QOX-5102 \
  --expect mac=000E081A2B3C --expect software=5.2.5-rec --expect hardware=HW20CHARACTERS_12345 --expect address=127.0.0.2)"
check "locate: --reply-address 0.0.0.0 in the address field" 0 "$(probe --serial QX0099 --expect address=0.0.0.0 --expect serial=QX0099)"
while IFS='|' read -r name flags; do
  [ -z "$name" ] && continue
  # shellcheck disable=SC2086
  check "ignored: $name" 0 "$(probe $flags --expect-none --timeout-ms 1500)"
done <<TABLE
wrong magic|--serial QX0012AB --magic RECN
serial prefix only|--serial QX0012A
serial in other case|--serial qx0012ab
serial of nobody|--serial QX7777
159 bytes|--serial QX0012AB --length 159
161 bytes|--serial QX0012AB --length 161
unknown kind 1|--serial QX0012AB --kind 1
TABLE
for why in "wrong magic" "other serial" "length is not 160" "unknown kind"; do
  grep -q "\"ignored\":\"$why\"" "$T/a.log" && ok "log: ignored for $why" || bad "log lacks ignored for $why"
done

# Start-download: the probe plays the PC's listener (port 69, joined to the group).
check "start-download: reply, RRQ from 127.0.0.2, image served over the group" 0 \
  "$(probe --serial QX0012AB --kind 2 --port 69 --name /qox1f2e.bin --serve "$T/fw.bin" --timeout-ms 3000)"
grep -q "rrq from 127.0.0.2:" "$T/probe.out" && ok "  RRQ came from the device's own address" || bad "  $(cat "$T/probe.out")"
grep -q '"event":"tftp_start".*"name":"/qox1f2e.bin".*"multicast":true' "$T/a.log" && ok "  fetch on the group socket" || bad "  no multicast fetch"
wait_line "$T/a.log" '"event":"reflash_done"' 30
curl -s -m 20 http://127.0.0.2/admin/advanced > "$T/page"
grep -q 'Software Version:</td><td><b>5.2.13(GW002)' "$T/page" && ok "web server up with the recovered version" || bad "page: $(grep Software "$T/page")"
check "after recovery the responder is quiet" 0 "$(probe --serial QX0012AB --expect-none --timeout-ms 1000)"

# A start-download request for our serial without a port is a failed check.
check "start-download with port 0 gets no reply" 0 "$(probe --serial QX0099 --kind 2 --port 0 --name /x.bin --expect-none --timeout-ms 1000)"
stop_sim $A; check "exit status after a good recovery transfer" 0 $RC
stop_sim $B; check "exit status after a bad start-download request" 1 $RC
finish
