# Shared steps of the wine test scripts (sourced; runs inside wine-run's session).
# Every wait is bounded; everything started is stopped by its pid.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

wd() { "$FW_WD" "$@"; }

# start_program EXE NAME: runs EXE in the background, its output in $FW_WINE_LOGS/NAME.*;
# sets program_pid.
start_program() {
  "$FW_WINE" "$1" >"$FW_WINE_LOGS/$2.out" 2>"$FW_WINE_LOGS/$2.err" </dev/null &
  program_pid=$!
}

# wait_program SECONDS: waits for program_pid to end; sets program_rc (124: still running,
# then killed).
wait_program() {
  i=0
  while [ $i -lt $(($1 * 10)) ] && kill -0 "$program_pid" 2>/dev/null; do
    i=$((i + 1))
    sleep 0.1
  done
  if kill -0 "$program_pid" 2>/dev/null; then
    kill "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
    program_rc=124
  else
    wait "$program_pid"
    program_rc=$?
  fi
}

# screenshot NAME: the whole Xvfb screen into the artifacts.
screenshot() {
  import -display "$DISPLAY" -window root "$FW_ARTIFACTS/$1.png" 2>"$FW_WINE_LOGS/import.err" ||
    echo "note: no screenshot ($(cat "$FW_WINE_LOGS/import.err"))" >&2
}

# control_line TITLE ID: the driver's line for control ID (id, class, style, extended
# style, visibility, text).
control_line() {
  wd controls "$1" | awk -F '\t' -v id="$2" '$1 == id { print; exit }'
}

# has_style LINE BITS: true when the control's style (hex, field 3) has all BITS set.
has_style() {
  style=$(printf '%s' "$1" | cut -f3)
  [ -n "$style" ] && [ $((0x$style & $2)) -eq $(($2)) ]
}

# has_border LINE: a border, as WS_BORDER or as the sunken edge that the dialog manager
# gives bordered edit fields instead.
has_border() {
  has_style "$1" 0x800000 && return 0
  exstyle=$(printf '%s' "$1" | cut -f4)
  [ -n "$exstyle" ] && [ $((0x$exstyle & 0x200)) -ne 0 ]
}

# find_exe NAME: the path of NAME.exe in the Windows preset's build, or false.
find_exe() {
  for candidate in "$FW_WINDOWS_BUILD_DIR/$1/$1.exe" "$FW_WINDOWS_BUILD_DIR/$1.exe" "$FW_WINDOWS_BUILD_DIR/bin/$1.exe"; do
    [ -f "$candidate" ] && { echo "$candidate"; return 0; }
  done
  return 1
}

# start_sim QOXSIM LOG [qoxsim options...]: the simulated device in the background, its
# log in LOG; returns once it logged "ready" (up to 10 s). Sets sim_pid.
start_sim() {
  sim_bin=$1 sim_log=$2
  shift 2
  "$sim_bin" --run-for 400 --log "$sim_log" "$@" >"$FW_WINE_LOGS/qoxsim.out" 2>&1 &
  sim_pid=$!
  i=0
  while [ $i -lt 100 ]; do
    grep -q '"event":"ready"' "$sim_log" 2>/dev/null && return 0
    kill -0 "$sim_pid" 2>/dev/null || fail "qoxsim did not start: $(cat "$FW_WINE_LOGS/qoxsim.out")"
    i=$((i + 1))
    sleep 0.1
  done
  fail "qoxsim did not report ready within 10 s"
}

# stop_sim: SIGTERM to the device, its exit status in sim_rc (0: every check of its own held).
stop_sim() {
  sim_rc=
  [ -n "${sim_pid:-}" ] || return 0
  kill "$sim_pid" 2>/dev/null
  wait "$sim_pid" 2>/dev/null
  sim_rc=$?
  sim_pid=
}

# wait_log FILE REGEX SECONDS: until a line of FILE matches (the device logs some events
# from its own threads a little later than the program sees them).
wait_log() {
  i=0
  while ! grep -Eq -- "$2" "$1" 2>/dev/null; do
    [ $i -ge $(($3 * 10)) ] && return 1
    i=$((i + 1))
    sleep 0.1
  done
}

# log_ms FILE REGEX: the t_ms (whole ms) of the first matching line of a device log.
log_ms() {
  grep -E -- "$2" "$1" | head -1 | sed -n 's/.*"t_ms":\([0-9]*\).*/\1/p'
}

# expect_titles FILE TITLE...: the watch record FILE (ms<TAB>title lines) shows these
# titles in this order, others between them allowed; a title ending in "*" matches by prefix.
expect_titles() {
  record=$1
  shift
  from=1
  for want in "$@"; do
    at=$(tail -n +"$from" "$record" | cut -f2- | awk -v w="$want" '
      { if (substr(w, length(w)) == "*") { if (index($0, substr(w, 1, length(w) - 1)) == 1) { print NR; exit } }
        else if ($0 == w) { print NR; exit } }')
    [ -n "$at" ] || fail "no window titled \"$want\" after line $from of $(basename "$record")"
    from=$((from + at))
  done
}

# wait_control TITLE ID SECONDS: until the window titled TITLE... has control ID (two
# dialogs of one program may share a title).
wait_control() {
  i=0
  while ! wd text "$1" "$2" >/dev/null 2>&1; do
    [ $i -ge $(($3 * 5)) ] && return 1
    i=$((i + 1))
    sleep 0.2
  done
}

# ip_counter NAME: one IpExt counter of this network namespace (/proc/net/netstat), such
# as OutMcastPkts or OutMcastOctets. The namespace is the test's own, so every datagram
# counted there is the test's.
ip_counter() {
  awk -v name="$1" '/^IpExt:/ { if (!seen) { for (i = 2; i <= NF; i++) col[$i] = i; seen = 1; next }
                                  print $(col[name]); exit }' /proc/net/netstat
}
