# Shared steps of the wine test scripts (sourced after tests/lib/harness.sh; runs inside
# wine-run's session): driving the programs' windows through windriver (wd), the
# device under them. Every wait is bounded; everything started is stopped by its pid.
# A failed check ends the run (the library's fail).

wd() { "$FW_WD" "$@"; }

# start_program EXE NAME: runs EXE in the background, its output in $FW_WINE_LOGS/NAME.*;
# sets program_pid (stopped at exit if still running).
start_program() {
  "$FW_WINE" "$1" >"$FW_WINE_LOGS/$2.out" 2>"$FW_WINE_LOGS/$2.err" </dev/null &
  program_pid=$!
  track_pid "$program_pid"
}

# wait_program SECONDS: waits for program_pid to end; sets program_rc (124: still running,
# then killed).
wait_program() {
  wait_exit "$program_pid" "$1"
  program_rc=$?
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

# need_exe NAME: the variable NAME set to the path of NAME.exe in the Windows preset's
# build; skips the test (exit 77) when it or the driver (windriver.exe) is missing.
need_exe() {
  exe_path=$(find_exe "$1") ||
    { echo "no $1.exe under $FW_WINDOWS_BUILD_DIR (build the windows preset); skipping" >&2; exit 77; }
  [ -f "$FW_WINDRIVER" ] || { echo "windriver.exe not built; skipping" >&2; exit 77; }
  eval "$1=\$exe_path"
}

# start_sim QOXSIM LOG [qoxsim options...]: the simulated device in the background, its
# log in LOG; returns once it logged "ready" (up to 10 s). Sets sim_pid.
start_sim() {
  sim_bin=$1 sim_log=$2
  shift 2
  start_qoxsim "$sim_bin" "$sim_log" "$FW_WINE_LOGS/qoxsim.out" --run-for 400 "$@"
}

# stop_sim: SIGTERM to the device, its exit status in sim_rc (0: every check of its own held).
stop_sim() {
  sim_rc=
  [ -n "${sim_pid:-}" ] || return 0
  stop_pid "$sim_pid"
  sim_rc=$?
  sim_pid=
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
  poll_until $(($3 * 5)) 0.2 has_control "$1" "$2"
}
# has_control TITLE ID: the window titled TITLE... has control ID now.
has_control() {
  wd text "$1" "$2" >/dev/null 2>&1
}

# embedded_image EXE ID FILE: the image as the program will serve it, the resource
# QOX_FIRMWARE/ID inside EXE, dumped into FILE. It must be the generated image; sets
# image_sha and version (its version text at offset 92, what the device will report).
embedded_image() {
  wd resource-dump "$1" QOX_FIRMWARE "$2" "$3" || fail "cannot read $(basename "$1")'s QOX_FIRMWARE/$2"
  [ "$(wc -c <"$3")" -eq 1000458 ] || fail "the embedded image has $(wc -c <"$3") bytes"
  if [ -f "$FW_WINDOWS_BUILD_DIR/firmware/qox5102.bin" ]; then
    cmp -s "$3" "$FW_WINDOWS_BUILD_DIR/firmware/qox5102.bin" || fail "the embedded image differs from the generated one"
  fi
  image_sha=$(sha256sum "$3" | cut -d' ' -f1)
  version=$(dd if="$3" bs=1 skip=92 count=32 2>/dev/null | tr '\000' '\n' | head -1)
  [ "$version" = "5.2.13(GW002)" ] || fail "the image's version text is \"$version\""
}

# expect_confirmation TITLE ID=TEXT...: the confirmation dialog's field ID shows TEXT.
expect_confirmation() {
  confirm_title=$1
  shift
  for pair in "$@"; do
    id=${pair%%=*} want=${pair#*=}
    got=$(wd text "$confirm_title" "$id")
    [ "$got" = "$want" ] || fail "confirmation field $id shows \"$got\", not \"$want\""
  done
}

# ip_counter NAME: one IpExt counter of this network namespace (/proc/net/netstat), such
# as OutMcastPkts or OutMcastOctets. The namespace is the test's own, so every datagram
# counted there is the test's.
ip_counter() {
  awk -v name="$1" '/^IpExt:/ { if (!seen) { for (i = 2; i <= NF; i++) col[$i] = i; seen = 1; next }
                                  print $(col[name]); exit }' /proc/net/netstat
}
