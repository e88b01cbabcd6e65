#!/bin/sh
# fwfleet recover: two devices in recovery mode on the multicast group, found by their
# serial numbers (one typed in lower case, sent upper-cased as fwrescue does), each told
# over the group to fetch the image from our TFTP port under a fresh /qoxN.bin, each
# checking it byte for byte and coming back with the new version; a serial no device has
# ends with fwrescue's message; exit 1 for that one.
#   fleet_recover.sh FWFLEET QOXSIM IMAGE
. "$(dirname "$0")/../net/sim_lib.sh"
. "$(dirname "$0")/fleet_lib.sh"

start_sim "$T/process.log" --devices 2 --log-dir "$T" --run-for 100 --recovery \
  --expect-image "$IMAGE" --expect-transfer --reflash-ms 300
FWFLEET_TEST_CLOCK_SPEED=10 fleet recover qx0000123456 QX0000123002 QX0000999999 --report "$T/report"
check "recover: exit status (one serial unknown)" 1 "$RC"
has "$T/out" '^2 of 3 succeeded$' "summary: 2 of 3"
has "$T/out" '^QX0000999999 +failed .*Recovery Failed: Cannot find the specified device!$' "the unknown serial: fwrescue's message"
for pair in 127.0.0.2:QX0000123456 127.0.0.3:QX0000123002; do
  a=${pair%%:*} serial=${pair#*:}
  log=$T/$a.log
  has "$log" "\"event\":\"recovery_request\".*\"kind\":0.*\"serial\":\"$serial\"" "$a: the locate request for $serial"
  has "$log" "\"event\":\"recovery_request\".*\"kind\":2.*\"serial\":\"$serial\".*\"tftp_port\":(69|[7-9][0-9]|1[0-6][0-9]).*\"name\":\"/qox[0-9a-f]{1,4}\\.bin\"" "$a: the start-download request with our port and a .bin name"
  has "$log" "\"event\":\"tftp_done\".*\"complete\":true.*\"sha256\":\"$IMAGE_SHA\".*\"good\":true" "$a: the image byte for byte"
  has "$T/report" "\"device\":\"$serial\",\"address\":\"$a\",\"outcome\":\"success\",\"message\":\"\",.*\"version_after\":\"$IMAGE_VERSION_RE\"" "report: $serial recovered at $a with the image's version"
done
stop_sim $SIM_PID
check "qoxsim: every device's checks held" 0 "$RC"
finish
