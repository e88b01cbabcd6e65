#!/bin/sh
# One whole-program upgrade over a lossy TFTP path, inside the private test network:
#   loss_run.sh PROGRAM BUILD_DIR [qoxsim fault flags...]
# PROGRAM is fwpush (upgrade of the running device at 127.0.0.2) or fwrescue (recovery
# through the group of the device waiting in recovery mode). The flags go to qoxsim, for
# example: --loss 5 --dup 5 --delay 2 --seed 1105. The program's clock runs CLOCK times
# faster (default 10), which also shortens its re-send tick from 100 ms to 100/CLOCK ms.
#
# The run passes when it ends with the success dialog and exit code 0, qoxsim found the
# image byte for byte (its own check, and the sha256 of the image in its log), and the
# wire check holds: lock-step, and every repeated DATA/OACK block came a whole tick after
# the copy before it (a duplicated or late ACK never doubled a block; such a copy follows
# the ACK within a fraction of a millisecond). The gap asked for is the nominal tick less
# 1 ms and at most 80 % of it: the program clock advances in whole real milliseconds, and
# the receive stamps carry a little noise.
#
# Last line of output: "result: ok|corrupted|hung|failed ms=N seed=S" (the soak reads it);
# exit status 0 only for ok. KEEP=DIR keeps the logs of a run that did not pass in DIR.
set -u
program=$1
build=$2
shift 2
CLOCK=${CLOCK:-10}
here=$(cd "$(dirname "$0")" && pwd)

QOXSIM=$build/sim/qoxsim
IMAGE=$build/firmware/qox5102.bin
IMAGE_SHA=$(sha256sum "$IMAGE" | cut -d' ' -f1)
IMAGE_VERSION="5.2.13(GW002)"
SERIAL=QX0000123456
MIN_GAP=$(awk -v c="$CLOCK" 'BEGIN { t = 100 / c; g = t - 1; if (g > 0.8 * t) g = 0.8 * t; printf "%.3f", g }')

work=$(mktemp -d)
TRANSCRIPT=$work/transcript
SIMLOG=$work/sim.log
sim_pid=
failures=0
verdict=ok

cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "FAIL [$program $*]" >&2
  failures=$((failures + 1))
  [ "$verdict" = ok ] && verdict=failed
}
expect() { grep -Fqx -- "$1" "$TRANSCRIPT" || fail "transcript lacks: $1"; }
expect_not() {
  if grep -Fq -- "$1" "$TRANSCRIPT"; then fail "transcript has: $(grep -F -- "$1" "$TRANSCRIPT" | head -1)"; fi
}
# wait_log REGEX: the device logs some events after the program has ended (the transfer's
# closing event follows its dally, the reflash its end); up to 10 s.
wait_log() {
  i=0
  while ! grep -Eq -- "$1" "$SIMLOG"; do
    [ $i -ge 100 ] && return 1
    sleep 0.1
    i=$((i + 1))
  done
}

case "$program" in
fwpush)
  mode="--reflash-ms 200"
  script="random 4660
on 139: press 1
on 101: set 1000 127.0.0.2; press 1
on 103: press 1
on 111: press 1"
  success_title='title 111 "QOX@127.0.0.2 Upgrade Successful!"'
  ;;
fwrescue)
  mode="--recovery --serial $SERIAL --reflash-ms 200"
  script="random 4660
on 141: press 1029
on 142: set 1027 $SERIAL; select 1017 0; press 1
on 103: press 1
on 111: press 1"
  success_title="title 111 \"QOX@$SERIAL Upgrade Successful!\""
  ;;
*) echo "loss_run.sh: PROGRAM is fwpush or fwrescue" >&2; exit 2 ;;
esac

# The device dallies 10 s of program time after its final ACK (100 of the program's ticks)
# to acknowledge a re-sent last block again, and reflashes after that: well inside the
# program's reflash wait (35 s of program time), so its first poll finds the new version.
DALLY_MS=$((10000 / CLOCK))
# shellcheck disable=SC2086
"$QOXSIM" --address 127.0.0.2 --run-for 280 --log "$SIMLOG" --expect-image "$IMAGE" --expect-transfer \
  --dally-ms $DALLY_MS $mode "$@" >"$work/sim.out" 2>&1 &
sim_pid=$!
i=0
until grep -q '"event":"ready"' "$SIMLOG" 2>/dev/null; do
  i=$((i + 1))
  if [ $i -ge 100 ] || ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "qoxsim did not start: $(cat "$work/sim.out" "$SIMLOG" 2>/dev/null)" >&2
    echo "result: failed ms=0 seed=?"
    exit 1
  fi
  sleep 0.1
done
seed=$(sed -n 's/.*"event":"start".*"seed":\([0-9]*\).*/\1/p' "$SIMLOG" | head -1)

# The script's own watchdog (150 s) writes "timeout"; the outer one catches a program
# that does not even get there.
{ echo "timeout 150"; echo "clock $CLOCK"; echo "$script"; } >"$work/script"
start=$(date +%s%N)
timeout -s KILL 200 "$build/$program/$program-scripted" "$work/script" 2>"$TRANSCRIPT" >/dev/null </dev/null
rc=$?
ms=$(( ($(date +%s%N) - start) / 1000000 ))

if [ "$rc" = 137 ] || [ "$rc" = 3 ] || grep -qx timeout "$TRANSCRIPT"; then
  verdict=hung
  fail "no end within bounded time (exit code $rc)"
else
  [ "$rc" = 0 ] || fail "exit code $rc"
  [ "$(tail -n 1 "$TRANSCRIPT")" = "exit 0" ] || fail "last transcript line is not 'exit 0'"
  expect_not "msgbox"
  expect "$success_title"
  expect "text 111 1004 \"$IMAGE_VERSION\""
fi
wait_log '"event":"reflash_start"' || true
wait_log '"event":"tftp_done"' || fail "the device logged no end of transfer"
if grep -q '"check":"tftp_image"\|"check":"tftp_size"' "$SIMLOG" ||
   grep '"event":"tftp_done"' "$SIMLOG" | grep '"complete":true' | grep -vq "\"sha256\":\"$IMAGE_SHA\""; then
  verdict=corrupted
  fail "the device received other bytes than the image"
fi
grep -q "\"event\":\"tftp_done\".*\"complete\":true.*\"sha256\":\"$IMAGE_SHA\".*\"good\":true" "$SIMLOG" ||
  fail "no good, byte-exact transfer in the device's log"
if ! sh "$here/tftp_wire_check.sh" "$SIMLOG" "$MIN_GAP" >"$work/wire" 2>&1; then
  fail "wire check"
fi
cat "$work/wire"
kill "$sim_pid" 2>/dev/null
wait "$sim_pid"
sim_rc=$?
sim_pid=
[ "$sim_rc" = 0 ] || fail "qoxsim's own checks failed (exit status $sim_rc): $(grep '"check_failed"' "$SIMLOG" | head -3)"

if [ "$failures" -ne 0 ]; then
  echo "seed $seed: replay with the same flags and --seed $seed" >&2
  if [ -n "${KEEP:-}" ]; then
    mkdir -p "$KEEP"
    cp "$SIMLOG" "$KEEP/$program-$seed.sim.log"
    cp "$TRANSCRIPT" "$KEEP/$program-$seed.transcript"
  else
    echo "--- transcript" >&2
    cat "$TRANSCRIPT" >&2
    echo "--- device log (no tftp_rx/tftp_tx lines)" >&2
    grep -v '"event":"tftp_[rt]x"' "$SIMLOG" | tail -n 60 >&2
  fi
fi
echo "result: $verdict ms=$ms seed=$seed"
[ "$failures" -eq 0 ]
