# Shared helpers of the qoxsim tests (sourced). Every wait is bounded; everything started
# is stopped by its pid.
PIDS=""
fails=0
passes=0

ok() { passes=$((passes + 1)); echo "ok   $*"; }
bad() { fails=$((fails + 1)); echo "FAIL $*"; }
check() {  # check NAME WANT GOT
  if [ "$2" = "$3" ]; then ok "$1"; else bad "$1: wanted '$2', got '$3'"; fi
}

# start_sim LOG ARGS...: starts qoxsim in the background, waits (5 s at most) for "ready".
start_sim() {
  log=$1; shift
  "$QOXSIM" --log "$log" "$@" &
  SIM_PID=$!
  PIDS="$PIDS $SIM_PID"
  i=0
  while [ $i -lt 100 ]; do
    grep -q '"event":"ready"' "$log" 2>/dev/null && return 0
    sleep 0.05; i=$((i + 1))
  done
  bad "qoxsim did not get ready: $*"
  return 1
}

# stop_pid PID: SIGTERM, then wait; the exit status lands in $RC (not in a subshell:
# only this shell can wait for its own children).
stop_pid() {
  kill "$1" 2>/dev/null
  wait "$1"
  RC=$?
}

cleanup() {
  for p in $PIDS; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
}

finish() {
  cleanup
  echo "$passes passed, $fails failed"
  [ "$fails" -eq 0 ]
  exit $?
}

md5() { printf '%s' "$1" | md5sum | cut -d' ' -f1; }
