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
