# Shared helpers of the qoxsim tests (sourced), on tests/lib/harness.sh: every wait is
# bounded; everything started is stopped by its pid. Each check prints one line ("ok   ..."
# or "FAIL ..."); finish prints the counts and ends the run.
. "$(dirname "$0")/../lib/harness.sh"
harness_traps
fails=0
passes=0

ok() { passes=$((passes + 1)); echo "ok   $*"; }
bad() { fails=$((fails + 1)); echo "FAIL $*"; }
# The library's checks report through fail: here a failure is counted and the run goes on.
fail() { bad "$@"; }
check() {  # check NAME WANT GOT
  if [ "$2" = "$3" ]; then ok "$1"; else bad "$1: wanted '$2', got '$3'"; fi
}

# start_sim LOG ARGS...: starts qoxsim in the background, waits (10 s at most) for "ready".
# Sets SIM_PID.
start_sim() {
  log=$1; shift
  start_ready "$log" "$QOXSIM_READY" 10 - "$QOXSIM" --log "$log" "$@"
  sim_ready=$?
  SIM_PID=$STARTED_PID
  [ $sim_ready = 0 ] && return 0
  bad "qoxsim did not get ready: $*"
  return 1
}

# stop_sim PID: stop_pid, the exit status in $RC.
stop_sim() {
  stop_pid "$1"
  RC=$?
}

# start_tftpd DIR [in.tftpd flags...]: tftpd-hpa in the foreground serving DIR on
# 127.0.0.1:69, tracked; sets TFTPD. glibc's AI_ADDRCONFIG makes it refuse 127.0.0.1 when
# that is the only address, so it falls back to the wildcard.
start_tftpd() {
  tftp_dir=$1; shift
  in.tftpd -L -s "$@" -a 127.0.0.1:69 "$tftp_dir" & TFTPD=$!
  sleep 0.3
  if ! kill -0 $TFTPD 2>/dev/null; then
    wait $TFTPD 2>/dev/null
    in.tftpd -L -s "$@" -a :69 "$tftp_dir" & TFTPD=$!
  fi
  track_pid $TFTPD
}

finish() {
  harness_exit
  echo "$passes passed, $fails failed"
  [ "$fails" -eq 0 ]
  exit $?
}

md5() { printf '%s' "$1" | md5sum | cut -d' ' -f1; }
