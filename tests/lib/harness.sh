# The shared steps of the shell test harnesses (e2e, net, tty, win, pkg, soak, and the
# screenshot scripts). Sourced, POSIX sh (dash):
#   . "$(dirname "$0")/../lib/harness.sh"
# Rules every function here keeps, so the harnesses need not repeat them:
# - every wait is bounded in count and in time (a number of polls a fixed pause apart);
# - a process is stopped by its pid (never by name); what a harness starts through
#   start_ready or registers with track_pid is stopped at its exit;
# - a failed check goes through `fail`, which ends the run unless the harness chose
#   fail_goes_on (count and go on); a harness may also define `fail` itself after
#   sourcing this file (the checks call whatever `fail` is then).
# The harness calls harness_traps once; what must be undone at exit it registers with
# at_exit, which keeps the order right (last registered, first undone).

# --- failing ------------------------------------------------------------------------

# die MESSAGE...: "FAIL: MESSAGE" on stderr, then the harness's diagnostics (the command
# named in HARNESS_ON_FAIL, e.g. one that shows the screen), then exit 1.
die() {
  echo "FAIL: $*" >&2
  [ -n "${HARNESS_ON_FAIL:-}" ] && $HARNESS_ON_FAIL
  exit 1
}

# fail_goes_on [TAG]: from now on `fail` counts (FAILURES) and the run goes on; each
# failure is reported as "FAIL [TAG]: MESSAGE" ("FAIL: MESSAGE" without a TAG).
FAILURES=0
HARNESS_GO_ON=
HARNESS_TAG=
fail_goes_on() {
  HARNESS_GO_ON=1
  HARNESS_TAG=${1:-}
}

# fail MESSAGE...: one failed check (see die and fail_goes_on).
fail() {
  [ -n "$HARNESS_GO_ON" ] || die "$@"
  if [ -n "$HARNESS_TAG" ]; then echo "FAIL [$HARNESS_TAG]: $*" >&2; else echo "FAIL: $*" >&2; fi
  FAILURES=$((FAILURES + 1))
}

# show FILE TITLE: "--- TITLE" and FILE's lines on stderr (a run's record after a failure).
show() {
  echo "--- $2" >&2
  cat "$1" >&2 2>/dev/null
}

# --- exit and clean-up --------------------------------------------------------------

HARNESS_AT_EXIT=
HARNESS_PIDS=

# at_exit COMMAND: the shell text COMMAND runs when the harness exits, before the ones
# registered earlier.
at_exit() {
  HARNESS_AT_EXIT="$1
$HARNESS_AT_EXIT"
}

# harness_exit: every tracked process stopped by its pid (they may still write into what
# the steps remove), then what at_exit registered. Runs once (the EXIT trap); a failing
# step does not stop the others.
harness_exit() {
  for harness_pid in $HARNESS_PIDS; do
    stop_pid "$harness_pid"
  done
  HARNESS_PIDS=
  harness_ifs=$IFS
  IFS='
'
  set -f
  # shellcheck disable=SC2086
  set -- $HARNESS_AT_EXIT
  IFS=$harness_ifs
  set +f
  HARNESS_AT_EXIT=
  for harness_step in "$@"; do
    eval "$harness_step"
  done
}

# harness_traps [STATUS]: harness_exit at exit; INT and TERM end the run with STATUS
# (default 1), which runs it too.
harness_traps() {
  trap harness_exit EXIT
  trap "exit ${1:-1}" INT TERM
}

# work_dir VAR [MODE]: a new temporary directory in VAR (chmod MODE when given, for a
# user the test runs as), removed at exit.
work_dir() {
  harness_dir=$(mktemp -d) || die "cannot make a temporary directory"
  [ -z "${2:-}" ] || chmod "$2" "$harness_dir"
  eval "$1=\$harness_dir"
  at_exit "rm -rf '$harness_dir'"
}

# --- processes ----------------------------------------------------------------------

# track_pid PID: PID (a child of this shell) is stopped at exit unless stopped before.
track_pid() {
  HARNESS_PIDS="$HARNESS_PIDS $1"
}

# untrack_pid PID: PID is no longer this harness's to stop (it has been waited for).
untrack_pid() {
  harness_kept=
  for harness_pid in $HARNESS_PIDS; do
    [ "$harness_pid" = "$1" ] || harness_kept="$harness_kept $harness_pid"
  done
  HARNESS_PIDS=$harness_kept
}

# stop_pid PID: SIGTERM to PID, then waits for it to end, 10 s at most before SIGKILL;
# returns its exit status (only this shell can wait for its own children, so never call
# it in a subshell).
stop_pid() {
  kill "$1" 2>/dev/null
  poll_until 100 0.1 harness_gone "$1" || kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  harness_rc=$?
  untrack_pid "$1"
  return $harness_rc
}

# wait_exit PID SECONDS: waits up to SECONDS for PID to end (10 polls a second); returns
# its exit status, or 124 when it still ran and was stopped.
wait_exit() {
  poll_until $(($2 * 10)) 0.1 harness_gone "$1"
  if kill -0 "$1" 2>/dev/null; then
    stop_pid "$1"
    return 124
  fi
  wait "$1"
  harness_rc=$?
  untrack_pid "$1"
  return $harness_rc
}
harness_gone() { ! kill -0 "$1" 2>/dev/null; }

# start_ready LOG REGEX SECONDS OUT COMMAND...: COMMAND in the background (its stdout and
# stderr to the file OUT; "-" leaves them as they are), tracked; returns once a line of
# LOG matches the extended REGEX. Sets STARTED_PID. Returns 0 ready, 1 when the process
# ended first, 2 when it was not ready within SECONDS (it is left running; the caller
# decides).
start_ready() {
  harness_log=$1 harness_re=$2 harness_secs=$3 harness_out=$4
  shift 4
  if [ "$harness_out" = - ]; then "$@" & else "$@" >"$harness_out" 2>&1 & fi
  STARTED_PID=$!
  track_pid "$STARTED_PID"
  wait_ready "$harness_log" "$harness_re" "$STARTED_PID" "$harness_secs"
}

# wait_ready LOG REGEX PID SECONDS: until a line of LOG matches REGEX while PID runs
# (10 polls a second). Returns 0 ready, 1 PID ended, 2 not within SECONDS.
wait_ready() {
  harness_i=0
  while [ $harness_i -lt $(($4 * 10)) ]; do
    grep -Eq -- "$2" "$1" 2>/dev/null && return 0
    kill -0 "$3" 2>/dev/null || return 1
    sleep 0.1
    harness_i=$((harness_i + 1))
  done
  return 2
}

# QOXSIM_READY: the line qoxsim logs once it serves (its JSON log).
QOXSIM_READY='"event":"ready"'

# start_qoxsim QOXSIM LOG OUT [qoxsim options...]: the simulated device in the
# background, logging to LOG (its stdout and stderr to OUT), until it logged "ready" (up
# to 10 s). Sets sim_pid. A device that ended or is not ready is a failed check
# ("qoxsim did not start: OUT's lines", "qoxsim did not report ready within 10 s"); then
# it returns 1.
start_qoxsim() {
  harness_bin=$1 harness_simlog=$2 harness_simout=$3
  shift 3
  start_ready "$harness_simlog" "$QOXSIM_READY" 10 "$harness_simout" \
    "$harness_bin" --log "$harness_simlog" "$@"
  harness_ready=$?
  sim_pid=$STARTED_PID
  case $harness_ready in
  0) return 0 ;;
  1) fail "qoxsim did not start: $(cat "$harness_simout" 2>/dev/null)" ;;
  *) fail "qoxsim did not report ready within 10 s" ;;
  esac
  return 1
}

# --- bounded waits ------------------------------------------------------------------

# poll_until COUNT PAUSE COMMAND...: runs COMMAND until it succeeds, at most COUNT times,
# PAUSE seconds apart; returns 0 as soon as it succeeds, 1 when it never did.
poll_until() {
  harness_n=$1 harness_pause=$2
  shift 2
  harness_try=0
  while [ $harness_try -lt "$harness_n" ]; do
    "$@" && return 0
    harness_try=$((harness_try + 1))
    [ $harness_try -lt "$harness_n" ] && sleep "$harness_pause"
  done
  return 1
}

# wait_until SECONDS COMMAND...: poll_until at 10 polls a second for SECONDS.
wait_until() {
  harness_secs=$1
  shift
  poll_until $((harness_secs * 10)) 0.1 "$@"
}

# wait_line FILE REGEX SECONDS: until a line of FILE matches the extended REGEX (a missing
# FILE is not yet written). Devices log some events from their own threads a little after
# the program has seen them, so a wanted line is waited for.
wait_line() {
  wait_until "$3" grep -Eq -- "$2" "$1" 2>/dev/null
}

# --- checks on a record (a transcript, a device's log) ------------------------------
# Each takes a LABEL that names the record in its message ("transcript", "device log").

# check_line LABEL FILE LINE: FILE has this exact line.
check_line() {
  grep -Fqx -- "$3" "$2" || fail "$1 lacks: $3"
}
# check_no_text LABEL FILE TEXT: no line of FILE contains TEXT.
check_no_text() {
  if grep -Fq -- "$3" "$2"; then fail "$1 has: $(grep -F -- "$3" "$2" | head -1)"; fi
}
# check_match LABEL FILE REGEX: a line of FILE matches the extended REGEX.
check_match() {
  grep -Eq -- "$3" "$2" || fail "$1 lacks: $3"
}
# check_match_within SECONDS LABEL FILE REGEX: as check_match, waiting up to SECONDS for
# the line (see wait_line).
check_match_within() {
  wait_line "$3" "$4" "$1" || fail "$2 lacks: $4"
}
# check_no_match LABEL FILE REGEX: no line of FILE matches REGEX.
check_no_match() {
  if grep -Eq -- "$3" "$2"; then fail "$1 has: $(grep -E -- "$3" "$2" | head -1)"; fi
}
# check_count LABEL FILE N LINE: the exact LINE stands N times in FILE.
check_count() {
  harness_n=$(grep -Fxc -- "$4" "$2")
  [ "$harness_n" = "$3" ] || fail "$1 has $harness_n times (not $3): $4"
}
# check_match_count LABEL FILE N REGEX: N lines of FILE match REGEX.
check_match_count() {
  harness_n=$(grep -Ec -- "$4" "$2")
  [ "$harness_n" = "$3" ] || fail "$1 has $harness_n lines (not $3) matching: $4"
}
# check_order LABEL FILE LINE...: the exact LINEs stand in FILE in this order (others may
# come between).
check_order() {
  harness_label=$1 harness_file=$2
  shift 2
  harness_from=1
  for harness_want in "$@"; do
    harness_at=$(tail -n +"$harness_from" "$harness_file" | grep -Fxn -- "$harness_want" | head -1 | cut -d: -f1)
    if [ -z "$harness_at" ]; then
      fail "$harness_label lacks, in order: $harness_want"
      return
    fi
    harness_from=$((harness_from + harness_at))
  done
}
# check_last LABEL FILE LINE: FILE's last line is LINE.
check_last() {
  harness_last=$(tail -n 1 "$2")
  [ "$harness_last" = "$3" ] || fail "last $1 line is '$harness_last', not '$3'"
}

# --- scripted programs --------------------------------------------------------------

# run_scripted TRANSCRIPT COMMAND...: a program of the scripted front end (its script is
# an argument of COMMAND) with no input; its transcript (stderr) into TRANSCRIPT; stdout
# stays the caller's. Returns the program's exit code (3: the script's timeout hit).
run_scripted() {
  harness_transcript=$1
  shift
  "$@" 2>"$harness_transcript" </dev/null
}

# check_clean_exit RC TRANSCRIPT: exit code 0 and the transcript ends with "exit 0".
check_clean_exit() {
  [ "$1" = 0 ] || fail "exit code $1"
  check_last transcript "$2" "exit 0"
}

# --- terminal programs in tmux ------------------------------------------------------
# One private tmux server per harness (its own socket name), one session in it. Set
# TTY_USER to run server and client as that user (runuser; the harness runs as root).

TTY_SOCKET=
TTY_SESSION=
TTY_USER=

# tty_tmux ARGS...: tmux on the harness's server. The server runs the session's command
# with $SHELL -c, falling back to the user's login shell when SHELL is unset (as under
# CI); a system user's login shell is nologin, which refuses at once and leaves an empty
# screen. So SHELL is always /bin/sh here.
tty_tmux() {
  if [ -n "$TTY_USER" ]; then
    runuser -u "$TTY_USER" -- env SHELL=/bin/sh tmux -L "$TTY_SOCKET" "$@"
  else
    SHELL=/bin/sh tmux -L "$TTY_SOCKET" "$@"
  fi
}

# tty_start SOCKET SESSION COLUMNS ROWS COMMAND: a new tmux server on SOCKET running
# COMMAND (a shell text) in a detached session of COLUMNS x ROWS; stopped at exit
# (tty_stop). Returns tmux's status.
tty_start() {
  [ -n "$TTY_SOCKET" ] || at_exit tty_stop
  TTY_SOCKET=$1 TTY_SESSION=$2
  tty_tmux -f /dev/null new-session -d -s "$TTY_SESSION" -x "$3" -y "$4" "$5"
}

# tty_stop: the tmux server killed by its own socket; the socket file (which kill-server
# leaves behind) removed.
tty_stop() {
  [ -n "$TTY_SOCKET" ] || return 0
  tty_tmux kill-server 2>/dev/null
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u ${TTY_USER:+"$TTY_USER"})/$TTY_SOCKET"
}

# tty_screen [-e]: the session's screen as text (-e: with the terminal's attributes).
tty_screen() {
  [ -n "$TTY_SOCKET" ] || return 1
  tty_tmux capture-pane "$@" -p -t "$TTY_SESSION" 2>/dev/null
}

# tty_show_screen: "--- the screen was:" and the screen on stderr (a HARNESS_ON_FAIL).
tty_show_screen() {
  echo "--- the screen was:" >&2
  tty_screen >&2
}

# tty_keys KEYS...: tmux send-keys to the session (-l first: the text literally).
tty_keys() {
  tty_tmux send-keys -t "$TTY_SESSION" "$@"
}

# tty_shows TEXT: the screen shows TEXT now.
tty_shows() {
  tty_screen | grep -qF -- "$1"
}

# tty_wait_text SECONDS TEXT: until the screen shows TEXT (5 polls a second).
tty_wait_text() {
  poll_until $(($1 * 5)) 0.2 tty_shows "$2"
}
