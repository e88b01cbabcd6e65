#!/bin/sh
# Main job: set up, build, and upgrade a simulated QOX device with the Linux fwpush in this
# terminal.
#   sh scripts/demo.sh          qoxsim plays the device at 127.0.0.2 inside a private
#                               network namespace; fwpush runs against it here.
#   sh scripts/demo.sh --real   runs build/release/fwpush/fwpush on this machine's own
#                               network, to upgrade a real device.
# Nothing leaves the namespace in the first form: it has only its own loopback.
set -e
cd "$(dirname "$0")/.."
top=$(pwd)
build=${FW_DEMO_BUILD:-$top/build/release}  # another build (a developer's) may stand in
fwpush=$build/fwpush/fwpush
qoxsim=$build/sim/qoxsim
image=$build/firmware/qox5102.bin

build() {
  sh scripts/setup.sh
  cmake --preset release >/dev/null
  cmake --build --preset release -j2 --target fwpush qoxsim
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
  i=0
  until grep -q '"event":"ready"' "$log" 2>/dev/null || [ $i -ge 50 ]; do
    sleep 0.1
    i=$((i + 1))
  done
  echo "qoxsim is the QOX device at 127.0.0.2; type 127.0.0.2 as its address."
  sleep 2
  set +e
  "$fwpush"
  rc=$?
  set -e
  echo "fwpush ended with exit code $rc. What the device saw:"
  grep -E '"event":"(http_request|upgrade_command|tftp_done|reflash_start|reflash_done|check_failed)"' "$log" |
    cut -c1-200
  exit $rc
  ;;
"")
  build
  exec tests/netns-run sh "$top/scripts/demo.sh" --inside
  ;;
*)
  echo "usage: sh scripts/demo.sh [--real]" >&2
  exit 2
  ;;
esac
