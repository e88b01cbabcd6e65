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

. "$here/../lib/harness.sh"
harness_traps
fail_goes_on "$case_name"
work_dir work
TRANSCRIPT=$work/transcript
SIMLOG=$work/sim.log
sim_pid=

# Stops the device and keeps its exit status in SIM_RC (qoxsim: 1 when one of its own
# checks failed, such as image bytes that differ from --expect-image).
SIM_RC=
stop_sim() {
  if [ -n "$sim_pid" ]; then
    stop_pid "$sim_pid"
    SIM_RC=$?
    sim_pid=
  fi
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
  start_device "$work/sim.out" "$QOXSIM" --address 127.0.0.2 --run-for 280 --log "$SIMLOG" "$@"
}
# stub [stub_web_device options...]: the hanging web server instead of the device.
stub() {
  start_device - "$STUB" --log "$SIMLOG" --run-for 280 "$@"
}
# start_device OUT COMMAND...: the device (or its stand-in) in the background, until its
# log says it is ready.
start_device() {
  device_out=$1
  shift
  start_ready "$SIMLOG" '^ready|"event":"ready"' 10 "$device_out" "$@"
  ready=$?
  sim_pid=$STARTED_PID
  case $ready in
  1) fail "qoxsim did not start: $(cat "$SIMLOG")"; return 1 ;;
  2) fail "qoxsim did not report ready within 10 s" ;;
  esac
}

# run PROGRAM: the script comes on standard input; a generous script timeout guards
# against a hang (the transcript then says "timeout" and the exit code is 3).
run() {
  { echo "timeout 150"; cat; } >"$work/script"
  run_scripted "$TRANSCRIPT" "$(program_path "$1")" "$work/script" >/dev/null
  RC=$?
}

# expect_title ID TEXT: dialog ID carried this title (from its template or set later).
expect_title() {
  grep -Fqx -e "open $1 \"$2\"" -e "title $1 \"$2\"" "$TRANSCRIPT" ||
    fail "transcript lacks title of $1: $2"
}
# expect LINE: the transcript has this exact line.
expect() { check_line transcript "$TRANSCRIPT" "$1"; }
# expect_not TEXT: no transcript line contains TEXT.
expect_not() { check_no_text transcript "$TRANSCRIPT" "$1"; }
# expect_count N LINE: the exact line appears N times.
expect_count() { check_count transcript "$TRANSCRIPT" "$1" "$2"; }
# expect_order LINE...: the exact lines appear in this order (others may come between).
expect_order() { check_order transcript "$TRANSCRIPT" "$@"; }
# expect_last LINE: the transcript's last line.
expect_last() { check_last transcript "$TRANSCRIPT" "$1"; }
# expect_exit: exit code 0 and the transcript ends with "exit 0".
expect_exit() { check_clean_exit "$RC" "$TRANSCRIPT"; }
# expect_sim REGEX / expect_sim_not REGEX / expect_sim_count N REGEX: the device's log.
# The device logs on its own threads, some events a little after the program has ended
# (the transfer's closing event follows its final dally), so a wanted line is waited
# for, up to 10 s.
expect_sim() { check_match_within 10 "device log" "$SIMLOG" "$1"; }
expect_sim_not() { check_no_match "device log" "$SIMLOG" "$1"; }
expect_sim_count() { check_match_count "device log" "$SIMLOG" "$1" "$2"; }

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
if [ "$FAILURES" -ne 0 ]; then
  show "$TRANSCRIPT" transcript
  show "$SIMLOG" "device log"
  exit 1
fi
echo "PASS [$case_name]"
