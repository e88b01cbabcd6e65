# fwrescue.exe under wine, the search for a device in recovery mode (the connecting dialog
# behind the recovery dialog), one case per run:
#   fwrescue_locate.sh enter QOXSIM
#       No device answers. A real Enter key (XTEST through the X server) while the search
#       runs: Enter presses the focused Cancel, so the search ends at once with "Recovery
#       Failed: Cannot find the specified device!" and exit 0 after OK. Enter must never
#       pass for the search thread's "found" (that read an empty reply and ended the
#       program with exit 0 and no message).
#   fwrescue_locate.sh group_reply QOXSIM INDEX
#       The PC has two addresses, 127.0.0.1 and 127.0.0.5, and the user picks entry INDEX
#       of the list; the device answers to the group instead of to the PC. The request must
#       leave from the chosen address and port 4811 and the reply must arrive: the
#       confirmation shows the device's fields, Cancel ends the run. Both entries matter
#       under wine: a socket bound to 127.0.0.1 never hears the group, and one bound to
#       127.0.0.5 wine binds to the wildcard itself, so its requests leave from 0.0.0.0.
set -u
. "$(dirname "$0")/lib.sh"
case_name=$1 qoxsim=$2 index=${3:-0}
fwrescue=$(find_exe fwrescue) || { echo "no fwrescue.exe under $FW_WINDOWS_BUILD_DIR (build the windows preset); skipping" >&2; exit 77; }
[ -f "$FW_WINDRIVER" ] || { echo "windriver.exe not built; skipping" >&2; exit 77; }
[ -x "$qoxsim" ] || fail "no simulated device at $qoxsim (build the qoxsim target)"
command -v xdotool >/dev/null 2>&1 || fail "xdotool is missing (scripts/setup.sh installs it)"

work=$(mktemp -d) || exit 1
sim_pid= program_pid= hosts_mounted=
cleanup() {
  [ -n "$program_pid" ] && { kill "$program_pid" 2>/dev/null; wait "$program_pid" 2>/dev/null; }
  stop_sim
  [ -n "$hosts_mounted" ] && umount /etc/hosts 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

serial=QX00AB12CD34
simlog=$FW_ARTIFACTS/qoxsim.log
rm -f "$simlog" "$FW_ARTIFACTS"/*.png
welcome="Ondrel QOX Device Firmware Upgrade Utility"
recovery="QOX Firmware Recovery"
connecting="Connecting with QOX@$serial"
error_box="QOX Firwmare Upgrade Error"

# choose_recovery ADDRESSES INDEX: welcome -> Recover Firmware -> the serial number and the
# INDEX-th address of the PC (the list must read ADDRESSES, comma after each) -> Continue.
choose_recovery() {
  wd wait-window "$welcome" 120 >/dev/null || { wd windows >&2; fail "no welcome dialog"; }
  wd click "$welcome" 1029 || fail "cannot press Recover Firmware"
  wd wait-window "$recovery" 60 >/dev/null || { wd windows >&2; fail "no recovery dialog"; }
  items=$(wd items "$recovery" 1017 | tr '\n' ,)
  [ "$items" = "$1" ] || fail "address list: $items"
  wd set-text "$recovery" 1027 "$serial" || fail "cannot type the serial number"
  wd pick "$recovery" 1017 "$2" || fail "cannot pick address $2 of the PC"
  wd click "$recovery" 1 || fail "cannot press Continue"
}

# message_box TEXT: the error box shows TEXT while the program still runs; OK ends the
# program with exit 0.
message_box() {
  wd wait-window "$error_box" 60 >/dev/null || { wd windows >&2; fail "no message box \"$1\""; }
  got=$(wd text "$error_box" 65535)
  [ "$got" = "$1" ] || fail "the message box says \"$got\", not \"$1\""
  screenshot "fwrescue-$case_name-box"
  wd click "$error_box" 2 2>/dev/null || wd click "$error_box" 1 || fail "the message box has no OK"
  wait_program 60
  [ "$program_rc" = 0 ] || fail "fwrescue ended with $program_rc"
  program_pid=
}

case_enter() {
  start_program "$fwrescue" fwrescue-enter
  choose_recovery 127.0.0.1, 0
  wd wait-window "$connecting" 60 >/dev/null || { wd windows >&2; fail "no search dialog"; }
  # The X window of the dialog gets the keyboard focus, then the key goes through the X
  # server as a typed one would (no window manager here gives focus by itself).
  xwin=$(xdotool search --name "^$connecting\$" | head -1)
  [ -n "$xwin" ] || fail "no X window for the search dialog"
  xdotool windowfocus --sync "$xwin" || fail "cannot focus the search dialog"
  sent_before=$(ip_counter OutMcastPkts)
  xdotool key Return || fail "xdotool cannot type Enter"
  # Enter is the focused Cancel: the search stops well before its five requests. Until the
  # box shows, the program must not end.
  i=0
  until wd wait-window "$error_box" 1 >/dev/null 2>&1; do
    if ! kill -0 "$program_pid" 2>/dev/null; then
      wait_program 5
      program_pid=
      fail "Enter ended the search as if the device were found: fwrescue ended with $program_rc and no message"
    fi
    i=$((i + 1))
    [ $i -lt 60 ] || { wd windows >&2; fail "no message box after Enter"; }
  done
  sent=$(ip_counter OutMcastPkts)
  [ "$sent" -lt 5 ] || fail "the search sent all $sent requests: Enter did not press Cancel"
  [ "$sent_before" -ge 1 ] || fail "no locate request went out before Enter"
  message_box "Recovery Failed: Cannot find the specified device!"
}

case_group_reply() {
  # A second address of the PC, listed after the first (the program lists them in the
  # order of the hosts file).
  printf '127.0.0.1\tqoxpc localhost\n127.0.0.5\tqoxpc\n' >"$work/hosts"
  mount --bind "$work/hosts" /etc/hosts || fail "cannot give the PC a second address"
  hosts_mounted=1
  start_sim "$qoxsim" "$simlog" --address 127.0.0.2 --recovery --serial "$serial" --reply-to-group \
    --mac 00:0e:08:1a:2b:3c --product QOX-5102 --software "5.2.5(GW001)" --hardware 1.0.1
  chosen=$(printf '127.0.0.1\n127.0.0.5\n' | sed -n "$((index + 1))p")
  [ -n "$chosen" ] || fail "no address entry $index"
  start_program "$fwrescue" "fwrescue-group-$index"
  choose_recovery 127.0.0.1,127.0.0.5, "$index"

  confirm="Confirm Upgrade to Ver. "
  wd wait-window "$confirm" 60 >/dev/null || {
    wd windows >&2
    grep '"event":"recovery_re' "$simlog" | sed 's/"hex":"[0-9a-f]*",//' >&2
    fail "no confirmation: the device's reply to the group did not reach the program (its log above)"
  }
  for pair in "1002=$serial" "1003=000E081A2B3C" "1004=5.2.5(GW001)" "1005=1.0.1" "1006=QOX-5102"; do
    id=${pair%%=*} want=${pair#*=}
    got=$(wd text "$confirm" "$id")
    [ "$got" = "$want" ] || fail "confirmation field $id shows \"$got\", not \"$want\""
  done
  screenshot "fwrescue-group-$index-confirm"
  wd click "$confirm" 2 || fail "cannot press Cancel"
  message_box "Upgrade Failed: User Abort"

  # The device heard the request from the chosen address and port and answered the group.
  from=$(printf '%s' "$chosen" | sed 's/\./\\./g'):4811
  grep -Eq "\"event\":\"recovery_request\",.*\"from\":\"$from\".*\"kind\":0,\"serial\":\"$serial\",\"answered\":true" "$simlog" ||
    fail "no answered locate request from $chosen:4811: $(grep recovery_request "$simlog" | head -1)"
  if grep '"event":"recovery_request"' "$simlog" | grep -vFq "\"from\":\"$chosen:4811\""; then
    fail "a request left from elsewhere than $chosen:4811: $(grep recovery_request "$simlog" | grep -vF "$chosen:4811" | head -1)"
  fi
  grep -q '"event":"recovery_reply".*"to":"234\.4\.8\.10:4811"' "$simlog" ||
    fail "the device did not answer to the group"
  stop_sim
  [ "$sim_rc" = 0 ] || fail "qoxsim's own checks failed (exit status $sim_rc)"
}

case "$case_name" in
  enter) case_enter ;;
  group_reply) case_group_reply ;;
  *) fail "no case $case_name" ;;
esac
echo "fwrescue.exe search under wine, $case_name: ok"
