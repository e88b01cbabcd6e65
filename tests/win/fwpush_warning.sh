# fwpush.exe under wine: the warning dialog opens as a real window with its texts and
# controls, the embedded image is a real resource, Cancel ends the run with exit code 0.
set -u
. "$(dirname "$0")/../lib/harness.sh"
. "$(dirname "$0")/lib.sh"
harness_traps 143
need_exe fwpush
title="QOX-5102 Firmware Upgrade"

[ "$(wd resource-size "$fwpush" QOX_FIRMWARE 726)" = 1000458 ] ||
  fail "fwpush.exe's QOX_FIRMWARE/726 is not 1,000,458 bytes"
if fwrescue=$(find_exe fwrescue); then
  [ "$(wd resource-size "$fwrescue" QOX_FIRMWARE 112)" = 1000458 ] ||
    fail "fwrescue.exe's QOX_FIRMWARE/112 is not 1,000,458 bytes"
else
  echo "note: no fwrescue.exe, its resource is not checked" >&2
fi

start_program "$fwpush" fwpush
wd wait-window "$title" 120 >/dev/null || { wd windows >&2; fail "no window titled \"$title\""; }
[ "$(wd title "$title")" = "$title" ] || fail "title is \"$(wd title "$title")\""
wd controls "$title" >"$FW_ARTIFACTS/warning-controls.txt"
cat "$FW_ARTIFACTS/warning-controls.txt"
wd text "$title" 1021 | grep -q '^WARNING: Forcing a firmware upgrade on your QOX\\r\\nwithout prior approval' ||
  fail "warning text: $(wd text "$title" 1021)"
[ "$(wd text "$title" 1)" = Continue ] || fail "button 1 is \"$(wd text "$title" 1)\""
[ "$(wd text "$title" 2)" = Cancel ] || fail "button 2 is \"$(wd text "$title" 2)\""
has_style "$(control_line "$title" 2)" 0x1 || fail "Cancel is not the default button"
has_style "$(control_line "$title" 1021)" 0x10000 && fail "the warning text must not be a tab stop"
sleep 1  # let the dialog paint before the picture; nothing is asserted on time
screenshot fwpush-warning

wd click "$title" 2 || fail "cannot press Cancel"
wait_program 60
[ "$program_rc" = 0 ] || fail "fwpush ended with $program_rc after Cancel"
wd wait-gone "$title" 10 || fail "the dialog is still shown"

# A second run goes one step further: Continue opens the address dialog, whose icon comes
# from the program's own resources and whose list holds the PC's address from the lookup
# of the namespace's host name. Its Cancel ends the run, again with exit code 0.
start_program "$fwpush" fwpush-address
wd wait-window "$title" 120 >/dev/null || fail "no warning dialog in the second run"
wd click "$title" 1 || fail "cannot press Continue"
wait_control "$title" 1017 20 || fail "no address dialog after Continue"
wd controls "$title" >"$FW_ARTIFACTS/address-controls.txt"
[ "$(wd icons "$title")" = "$(printf '%s\tloaded' 65535)" ] || fail "the icon: $(wd icons "$title")"
[ "$(wd items "$title" 1017 | tr '\n' ,)" = "127.0.0.1," ] || fail "address list: $(wd items "$title" 1017)"
control_line "$title" 1000 | grep -qi SysIPAddress32 || fail "1000 is not an IP address control"
sleep 1
screenshot fwpush-address
wd click "$title" 2 || fail "cannot press Cancel in the address dialog"
wait_program 60
[ "$program_rc" = 0 ] || fail "fwpush ended with $program_rc after Cancel in the address dialog"
echo "fwpush warning and address dialogs under wine: ok"
