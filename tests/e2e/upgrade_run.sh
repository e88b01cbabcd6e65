#!/bin/sh
# Runs one end-to-end case of the upgrade path inside the private test network:
#   upgrade_run.sh CASE BUILD_DIR
# The cases live in upgrade_cases.sh, one shell function case_<name> each: it starts the
# simulated device (sim ...), runs a scripted program with a script on its standard input
# (run PROGRAM), and states what the transcript and the device's log must show.
# Everything started here is stopped here, by pid.
set -u
case_name=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)

QOXSIM=$build/sim/qoxsim
STUB=$build/tests/stub_web_device
IMAGE=$build/firmware/qox5102.bin
TRANSITION_IMAGE=$build/firmware/qox5102_transition.bin
IMAGE_SHA=$(sha256sum "$IMAGE" | cut -d' ' -f1)
TRANSITION_SHA=$(sha256sum "$TRANSITION_IMAGE" | cut -d' ' -f1)
IMAGE_VERSION="5.2.13(GW002)"
PHONE_IMAGE=$build/tests/qox740_phone.bin

work=$(mktemp -d)
TRANSCRIPT=$work/transcript
SIMLOG=$work/sim.log
sim_pid=
failures=0

# Stops the device and keeps its exit status in SIM_RC (qoxsim: 1 when one of its own
# checks failed, such as image bytes that differ from --expect-image).
SIM_RC=
stop_sim() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
    SIM_RC=$?
    sim_pid=
  fi
}
cleanup() {
  stop_sim
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "FAIL [$case_name]: $*" >&2
  failures=$((failures + 1))
}

program_path() {
  case "$1" in
  fwpush) echo "$build/fwpush/fwpush-scripted" ;;
  fwrescue) echo "$build/fwrescue/fwrescue-scripted" ;;
  fwpush-two-image) echo "$build/fwpush/fwpush-two-image-scripted" ;;
  *) echo "$build/tests/$1-scripted" ;;  # test-only builds of tests/e2e/upgrade.cmake
  esac
}

# sim [qoxsim options...]: the device at 127.0.0.2 (unless the options say otherwise),
# started in the background; returns once it is ready or after 10 s.
sim() {
  USED_QOXSIM=1
  "$QOXSIM" --address 127.0.0.2 --run-for 280 --log "$SIMLOG" "$@" >"$work/sim.out" 2>&1 &
  sim_pid=$!
  wait_ready
}
# stub [stub_web_device options...]: the hanging web server instead of the device.
stub() {
  "$STUB" --log "$SIMLOG" --run-for 280 "$@" &
  sim_pid=$!
  wait_ready
}
wait_ready() {
  i=0
  while [ $i -lt 100 ]; do
    if grep -Eq '^ready|"event":"ready"' "$SIMLOG" 2>/dev/null; then return 0; fi
    if ! kill -0 "$sim_pid" 2>/dev/null; then
      fail "qoxsim did not start: $(cat "$SIMLOG")"
      return 1
    fi
    sleep 0.1
    i=$((i + 1))
  done
  fail "qoxsim did not report ready within 10 s"
}

# run PROGRAM: the script comes on standard input; a generous script timeout guards
# against a hang (the transcript then says "timeout" and the exit code is 3).
run() {
  { echo "timeout 150"; cat; } >"$work/script"
  "$(program_path "$1")" "$work/script" 2>"$TRANSCRIPT" >/dev/null </dev/null
  RC=$?
}

# expect_title ID TEXT: dialog ID carried this title (from its template or set later).
expect_title() {
  grep -Fqx -e "open $1 \"$2\"" -e "title $1 \"$2\"" "$TRANSCRIPT" ||
    fail "transcript lacks title of $1: $2"
}
# expect LINE: the transcript has this exact line.
expect() {
  grep -Fqx -- "$1" "$TRANSCRIPT" || fail "transcript lacks: $1"
}
# expect_not TEXT: no transcript line contains TEXT.
expect_not() {
  if grep -Fq -- "$1" "$TRANSCRIPT"; then fail "transcript has: $(grep -F -- "$1" "$TRANSCRIPT" | head -1)"; fi
}
# expect_count N LINE: the exact line appears N times.
expect_count() {
  n=$(grep -Fxc -- "$2" "$TRANSCRIPT")
  [ "$n" = "$1" ] || fail "transcript has $n times (not $1): $2"
}
# expect_order LINE...: the exact lines appear in this order (others may come between).
expect_order() {
  from=1
  for line in "$@"; do
    at=$(tail -n +"$from" "$TRANSCRIPT" | grep -Fxn -- "$line" | head -1 | cut -d: -f1)
    if [ -z "$at" ]; then
      fail "transcript lacks, in order: $line"
      return
    fi
    from=$((from + at))
  done
}
# expect_last LINE: the transcript's last line.
expect_last() {
  last=$(tail -n 1 "$TRANSCRIPT")
  [ "$last" = "$1" ] || fail "last transcript line is '$last', not '$1'"
}
# expect_exit: exit code 0 and the transcript ends with "exit 0".
expect_exit() {
  [ "$RC" = 0 ] || fail "exit code $RC"
  expect_last "exit 0"
}
# expect_sim REGEX / expect_sim_not REGEX / expect_sim_count N REGEX: the device's log.
# The device logs on its own threads, some events a little after the program has ended
# (the transfer's closing event follows its final dally), so a wanted line is waited
# for, up to 10 s.
expect_sim() {
  i=0
  while ! grep -Eq -- "$1" "$SIMLOG"; do
    if [ $i -ge 100 ]; then
      fail "device log lacks: $1"
      return
    fi
    sleep 0.1
    i=$((i + 1))
  done
}
expect_sim_not() {
  if grep -Eq -- "$1" "$SIMLOG"; then fail "device log has: $(grep -E -- "$1" "$SIMLOG" | head -1)"; fi
}
expect_sim_count() {
  n=$(grep -Ec -- "$2" "$SIMLOG")
  [ "$n" = "$1" ] || fail "device log has $n lines (not $1) matching: $2"
}

. "$here/upgrade_cases.sh"

if ! command -v "case_$case_name" >/dev/null 2>&1; then
  echo "no case $case_name" >&2
  exit 2
fi
USED_QOXSIM=
"case_$case_name"
stop_sim
if [ -n "$USED_QOXSIM" ] && [ "$SIM_RC" != 0 ]; then
  fail "qoxsim's own checks failed (exit status $SIM_RC)"
fi
if [ "$failures" -ne 0 ]; then
  echo "--- transcript" >&2
  cat "$TRANSCRIPT" >&2
  echo "--- device log" >&2
  cat "$SIMLOG" >&2
  exit 1
fi
echo "PASS [$case_name]"
