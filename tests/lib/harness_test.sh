#!/bin/sh
# The harness library's own contract, on small stand-ins: waits end within their bound,
# a process that ends or never gets ready is told apart from a ready one, stop_pid and
# wait_exit give the exit status (124 for one stopped after its time), a child harness
# stops what it tracked and undoes its exit steps in reverse order, and every check
# counts a failure with its message while a passing one stays silent.
#   harness_test.sh
here=$(cd "$(dirname "$0")" && pwd)
. "$here/harness.sh"
harness_traps
work_dir T
fails=0
ok() { echo "ok   $1"; }
no() { echo "FAIL $1"; fails=$((fails + 1)); }
is() {  # is NAME WANT GOT
  if [ "$2" = "$3" ]; then ok "$1"; else no "$1: wanted '$2', got '$3'"; fi
}

# --- waits and processes -------------------------------------------------------------
start=$(date +%s)
poll_until 5 0.1 false; is "poll_until gives up" 1 $?
wait_until 1 false; is "wait_until gives up" 1 $?
wait_line "$T/never" 'x' 1; is "wait_line on a missing file gives up" 1 $?
echo 'a line' >"$T/log"
wait_line "$T/log" '^a l' 1; is "wait_line finds a line" 0 $?
[ $(($(date +%s) - start)) -le 8 ] && ok "the failed waits kept their bounds" || no "the waits took $(($(date +%s) - start)) s"

start_ready "$T/r.log" '^ready$' 10 - sh -c 'sleep 0.3; echo ready >"$1"; exec sleep 60' sh "$T/r.log"
is "start_ready: ready" 0 $?
stop_pid "$STARTED_PID"; is "stop_pid: the status of a process ended by SIGTERM" 143 $?
start_ready "$T/d.log" '^ready$' 10 "$T/d.out" sh -c 'echo bye; exit 4'
is "start_ready: the process ended first" 1 $?
grep -qx bye "$T/d.out" && ok "start_ready: its output in OUT" || no "start_ready: OUT holds '$(cat "$T/d.out")'"
wait_exit "$STARTED_PID" 5; is "wait_exit: the exit status" 4 $?
start_ready "$T/n.log" '^ready$' 1 - sleep 60; is "start_ready: not ready in time" 2 $?
kill -0 "$STARTED_PID" 2>/dev/null && ok "start_ready leaves a late one running" || no "the late one is gone"
wait_exit "$STARTED_PID" 1; is "wait_exit: one still running is stopped" 124 $?
kill -0 "$STARTED_PID" 2>/dev/null && no "wait_exit left it running" || ok "  and it is gone"

# A harness in a child shell: what it tracked is stopped and its steps undone, last first,
# whether it ends normally, by a failed check or by a signal.
for how in normal fail term; do
  rm -f "$T/child.pid" "$T/steps"
  sh -c '
    . "$1/harness.sh"
    harness_traps
    sleep 60 & track_pid $!
    echo $! >"$2/child.pid"
    at_exit "echo first >>\"$2/steps\""
    at_exit "echo second >>\"$2/steps\""
    sleep 0.3  # the child runs sleep by now: a signal before that would reach the forked shell
    case $3 in
    fail) fail "a check" ;;
    term) kill -TERM $$; sleep 5 ;;
    esac
    exit 0' sh "$here" "$T" "$how" 2>"$T/child.err"
  rc=$?
  case $how in normal) want=0 ;; *) want=1 ;; esac
  is "child harness ($how): exit status" "$want" "$rc"
  pid=$(cat "$T/child.pid")
  kill -0 "$pid" 2>/dev/null && { no "child harness ($how): its tracked process runs on"; kill "$pid"; } ||
    ok "child harness ($how): its tracked process was stopped"
  is "child harness ($how): steps undone, last first" "second first" "$(tr '\n' ' ' <"$T/steps" | sed 's/ $//')"
  if [ $how = fail ]; then
    grep -qx 'FAIL: a check' "$T/child.err" && ok "fail ends the run with 'FAIL: MESSAGE'" ||
      no "fail said: $(cat "$T/child.err")"
  fi
done

# --- checks ------------------------------------------------------------------------------
printf 'open 1 "A"\nx 2\nx 2\nlast\n' >"$T/rec"
# Each row: a check | how many failures it must count | the message (empty: none).
fail_goes_on tag
while IFS='|' read -r cmd want msg; do
  before=$FAILURES
  eval "$cmd" 2>"$T/err"
  is "$cmd: failures" "$want" $((FAILURES - before))
  if [ -n "$msg" ]; then
    grep -qxF -- "$msg" "$T/err" && ok "  says: $msg" || no "  said '$(cat "$T/err")', not '$msg'"
  else
    [ -s "$T/err" ] && no "  said '$(cat "$T/err")'" || ok "  silent"
  fi
done <<ROWS
check_line rec "\$T/rec" 'x 2'|0|
check_line rec "\$T/rec" 'x'|1|FAIL [tag]: rec lacks: x
check_no_text rec "\$T/rec" 'zz'|0|
check_no_text rec "\$T/rec" '"A'|1|FAIL [tag]: rec has: open 1 "A"
check_match rec "\$T/rec" '^x [0-9]$'|0|
check_match rec "\$T/rec" '^y'|1|FAIL [tag]: rec lacks: ^y
check_match_within 1 rec "\$T/rec" '^y'|1|FAIL [tag]: rec lacks: ^y
check_no_match rec "\$T/rec" '^y'|0|
check_no_match rec "\$T/rec" '^x'|1|FAIL [tag]: rec has: x 2
check_count rec "\$T/rec" 2 'x 2'|0|
check_count rec "\$T/rec" 1 'x 2'|1|FAIL [tag]: rec has 2 times (not 1): x 2
check_match_count rec "\$T/rec" 3 '^[xo]'|0|
check_match_count rec "\$T/rec" 1 '^x'|1|FAIL [tag]: rec has 2 lines (not 1) matching: ^x
check_order rec "\$T/rec" 'open 1 "A"' 'x 2' last|0|
check_order rec "\$T/rec" last 'x 2'|1|FAIL [tag]: rec lacks, in order: x 2
check_last rec "\$T/rec" last|0|
check_last rec "\$T/rec" 'x 2'|1|FAIL [tag]: last rec line is 'last', not 'x 2'
check_clean_exit 3 "\$T/rec"|2|FAIL [tag]: exit code 3
ROWS
[ "$fails" -eq 0 ] && echo "harness library: all checks passed"
[ "$fails" -eq 0 ]
