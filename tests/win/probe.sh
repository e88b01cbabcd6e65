# The Win32 backend alone (winprobe.exe) under wine: its own socket, thread, clock and
# resource checks, then its dialog inspected and operated through windriver.
set -u
. "$(dirname "$0")/../lib/harness.sh"
. "$(dirname "$0")/lib.sh"
harness_traps 143
[ -f "$FW_WINPROBE" ] && [ -f "$FW_WINDRIVER" ] || {
  echo "winprobe.exe / windriver.exe not built (mingw-w64 missing?); skipping" >&2
  exit 77
}
here=$(dirname "$0")

start_program "$FW_WINPROBE" probe
wd wait-window "Probe Dialog worked" 120 >/dev/null ||
  { cat "$FW_WINE_LOGS/probe.out" >&2; fail "the probe dialog never reported its cross-thread timer"; }

# Every control kind is the Win32 class and style the template asked for.
WS_TABSTOP=0x10000 WS_VSCROLL=0x200000
line=$(control_line "Probe Dialog" 1001)
case $line in *$(printf '\t')Edit$(printf '\t')*) ;; *) fail "1001 is not an edit: $line" ;; esac
has_style "$line" "$WS_TABSTOP | 0x80" || fail "1001 lacks tab stop/auto-scroll: $line"
has_border "$line" || fail "1001 has no border: $line"
has_border "$(control_line "Probe Dialog" 1002)" && fail "1002 must have no border"
line=$(control_line "Probe Dialog" 1002)
has_style "$line" "0x800 | 0x4" || fail "1002 is not read-only multi-line: $line"
has_style "$line" "$WS_TABSTOP" && fail "1002 must not be a tab stop: $line"
[ "$(wd text "Probe Dialog" 1002)" = 'line one\r\nline two' ] || fail "1002 text: $(wd text "Probe Dialog" 1002)"
has_style "$(control_line "Probe Dialog" 1003)" 0x20 || fail "1003 is not a password edit"
[ "$(wd text "Probe Dialog" 1004)" = QOX42 ] || fail "1004 did not upper-case: $(wd text "Probe Dialog" 1004)"
control_line "Probe Dialog" 1005 | grep -qi 'msctls_progress32' || fail "1005 is not a progress bar"
line=$(control_line "Probe Dialog" 1006)
case $line in *ComboBox*) ;; *) fail "1006 is not a combo box: $line" ;; esac
has_style "$line" "0x3 | $WS_VSCROLL" || fail "1006 is not a drop-down list with a scroll bar: $line"
control_line "Probe Dialog" 1007 | grep -qi 'SysIPAddress32' || fail "1007 is not an IP address control"
has_style "$(control_line "Probe Dialog" 1)" 0x1 || fail "OK is not the default button"
has_style "$(control_line "Probe Dialog" 2)" 0x1 && fail "Cancel must not be a default button"
wd controls "Probe Dialog" | grep -q "$(printf '\t')Centred label\$" || fail "the centred label is missing"
[ "$(wd items "Probe Dialog" 1006 | tr '\n' ,)" = first,second,third, ] || fail "list entries: $(wd items "Probe Dialog" 1006)"
[ "$(wd selected "Probe Dialog" 1006)" = 1 ] || fail "list selection"
[ "$(wd text "Probe Dialog" 1007)" = 127.1.0.123 ] || fail "IP control: $(wd text "Probe Dialog" 1007)"

# Operate it as a user would, then read back what the program saw.
wd set-text "Probe Dialog" 1001 "typed by driver" || fail "set-text"
wd set-ip "Probe Dialog" 1007 127.0.0.2 || fail "set-ip"
wd pick "Probe Dialog" 1006 2 || fail "pick"
screenshot probe-dialog
wd click "Probe Dialog" 1 || fail "click OK"

# The modeless dialog is served by the program's own pumping; its close box is Cancel.
wd wait-window "Probe Modeless" 60 >/dev/null || fail "no modeless dialog"
wd close "Probe Modeless" || fail "close"
wd wait-window "Probe Box" 60 >/dev/null || fail "no final message box"
[ "$(wd text "Probe Box" 65535)" = "Probe finished" ] ||
  fail "message box says: $(wd text "Probe Box" 65535)"
screenshot probe-message-box
wd click "Probe Box" 2 2>/dev/null || wd click "Probe Box" 1 || fail "message box has no OK"
wait_program 60

out=$FW_ARTIFACTS/probe.out
tr -d '\r' <"$FW_WINE_LOGS/probe.out" >"$out"
cat "$out"
grep -q FAIL "$out" && fail "the probe's own checks failed"
grep -qx 'read 1001=typed by driver' "$out" || fail "typed text not read back"
grep -qx 'read 1007=127.0.0.2' "$out" || fail "IP address not read back"
grep -qx 'read 1006=2' "$out" || fail "picked entry not read back"
grep -qx 'modal result 1' "$out" || fail "the modal dialog did not end with 1"
size=$(wc -c <"$here/windriver.c")
grep -q "resource QOX_FIRMWARE 726 size $size " "$out" || fail "resource size is not $size"
[ "$(wd resource-size "$FW_WINPROBE" QOX_FIRMWARE 726)" = "$size" ] || fail "driver reads another resource size"
[ "$program_rc" = 0 ] || fail "the probe ended with $program_rc"
echo "win backend probe: all checks passed"
