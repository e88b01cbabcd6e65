#!/bin/sh
# Main job: set up, build, and upgrade a simulated QOX device with the Linux fwpush in this
# terminal.
#   sh scripts/demo.sh          qoxsim plays the device at 127.0.0.2 inside a private
#                               network namespace; fwpush runs against it here.
#   sh scripts/demo.sh --rescue the same for fwrescue's recovery path: qoxsim waits in
#                               recovery mode at 127.0.0.2; the serial to type is shown.
#   sh scripts/demo.sh --real   runs build/release/fwpush/fwpush on this machine's own
#                               network, to upgrade a real device.
# Nothing leaves the namespace in the first form: it has only its own loopback.
set -e
cd "$(dirname "$0")/.."
top=$(pwd)
build=${FW_DEMO_BUILD:-$top/build/release}  # another build (a developer's) may stand in
fwpush=$build/fwpush/fwpush
fwrescue=$build/fwrescue/fwrescue
qoxsim=$build/sim/qoxsim
image=$build/firmware/qox5102.bin

build() {
  sh scripts/setup.sh
  cmake --preset release >/dev/null
  cmake --build --preset release -j2 --target fwpush fwrescue qoxsim
}

# wait_ready LOG: until qoxsim logged "ready" (5 s at most).
wait_ready() {
  i=0
  until grep -q '"event":"ready"' "$1" 2>/dev/null || [ $i -ge 50 ]; do
    sleep 0.1
    i=$((i + 1))
  done
}

# what_the_device_saw LOG
what_the_device_saw() {
  grep -E '"event":"(http_request|upgrade_command|recovery_request|recovery_reply|tftp_done|reflash_start|reflash_done|check_failed)"' "$1" |
    cut -c1-200
}

case "${1:-}" in
--real)
  [ -x "$fwpush" ] || build
  exec "$fwpush"
  ;;
--inside)
  # Inside the namespace (started below): the device, then the program, then the device
  # is stopped by its pid, whatever way the program ended.
  log=$(mktemp)
  "$qoxsim" --address 127.0.0.2 --expect-image "$image" --reflash-ms 5000 --run-for 3600 \
    --log "$log" >/dev/null 2>&1 &
  sim=$!
  trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; rm -f "$log"' EXIT
  wait_ready "$log"
  echo "qoxsim is the QOX device at 127.0.0.2; type 127.0.0.2 as its address."
  sleep 2
  set +e
  "$fwpush"
  rc=$?
  set -e
  echo "fwpush ended with exit code $rc. What the device saw:"
  what_the_device_saw "$log"
  exit $rc
  ;;
--inside-rescue)
  # The same with fwrescue and a device that waits in recovery mode: it answers only on
  # the multicast group (inside the namespace) until it has been given a new image.
  log=$(mktemp)
  serial=QX0012AB
  "$qoxsim" --address 127.0.0.2 --recovery --serial "$serial" --mac 00:0E:08:1A:2B:3C \
    --expect-image "$image" --reflash-ms 5000 --run-for 3600 --log "$log" >/dev/null 2>&1 &
  sim=$!
  trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; rm -f "$log"' EXIT
  wait_ready "$log"
  echo "qoxsim is a QOX device in recovery mode with the serial number $serial."
  echo "In fwrescue choose \"Recover Firmware\", then type $serial as the serial number."
  sleep 3
  set +e
  "$fwrescue"
  rc=$?
  set -e
  echo "fwrescue ended with exit code $rc. What the device saw:"
  what_the_device_saw "$log"
  exit $rc
  ;;
--rescue)
  build
  exec tests/netns-run sh "$top/scripts/demo.sh" --inside-rescue
  ;;
"")
  build
  exec tests/netns-run sh "$top/scripts/demo.sh" --inside
  ;;
*)
  echo "usage: sh scripts/demo.sh [--rescue | --real]" >&2
  exit 2
  ;;
esac
