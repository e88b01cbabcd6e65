#!/bin/sh
# A whole upgrade with the Linux fwpush in a terminal, keyed in tmux like a person would,
# against qoxsim at 127.0.0.2 (run inside tests/netns-run):
#   fwpush_upgrade.sh FWPUSH QOXSIM IMAGE
# Warning: Tab to Continue, Enter. Address: type 127.0.0.2, Enter. Confirmation: the
# device's own fields must be on screen, Enter. Then the real reflash wait of the program
# (about 35 s), the success dialog with the new version, Enter, exit code 0; the device
# must have received IMAGE byte for byte and all of its own checks must hold.
# Every wait is bounded; the tmux server and qoxsim started here are stopped here by
# socket name and pid.
# With FW_RUN_AS=USER (as root) the terminal and the program run as that user, and the
# TFTP port the device is told must be 69 (the package test: an installed fwpush binds
# it through its capability, not as root).
set -u
program=$1
qoxsim=$2
image=$3
command -v tmux >/dev/null 2>&1 || { echo "tmux missing; skipping"; exit 77; }

. "$(dirname "$0")/../lib/harness.sh"
harness_traps
# tmux (server and client) as the user the program runs as.
TTY_USER=${FW_RUN_AS:-}
# The user writes the exit code here.
work_dir work ${TTY_USER:+777}
simlog=$work/sim.log
sim_pid=
version="5.2.13(GW002)"
# Identity values unlike qoxsim's defaults, so the confirmation can only show them if
# fwpush read them from the device's status page.
serial=QX0000975310
mac=00:0E:08:C4:D5:E6
hardware=2.7.1
software="5.2.5(GW001)"

screen() { tty_screen; }
keys() { tty_keys "$@"; }
# After a failure: the screen and the device's log.
show_run() {
  tty_show_screen
  echo "--- the device's log (without the packets):" >&2
  grep -v '"event":"tftp_[rt]x"' "$simlog" | cut -c1-300 >&2
}
HARNESS_ON_FAIL=show_run

# shows_all TEXT...: the screen shows every TEXT at once. An error message box ends the
# test at once.
shows_all() {
  shot=$(screen)
  printf '%s\n' "$shot" | grep -qF -e "Upgrade Failed" -e " Error " &&
    fail "fwpush shows an error message"
  for text in "$@"; do
    printf '%s\n' "$shot" | grep -qF -- "$text" || return 1
  done
}
# wait_for SECONDS TEXT...: until the screen shows every TEXT at once (5 polls a second).
wait_for() {
  limit=$(($1 * 5))
  shift
  poll_until "$limit" 0.2 shows_all "$@"
}

# focused TEXT: the control drawn in reverse video (the focus) starts with TEXT.
focused() {
  tty_screen -e |
    grep -qF -- "$(printf '\033[7m')$1"
}

# The device.
start_qoxsim "$qoxsim" "$simlog" "$work/sim.out" --address 127.0.0.2 --run-for 280 \
  --expect-image "$image" --expect-transfer --reflash-ms 3000 --serial "$serial" --mac "$mac" \
  --hardware "$hardware" --software "$software"

# The program, through a wrapper that keeps its exit code.
cat >"$work/run.sh" <<EOF
TERM=screen '$program'
echo \$? > '$work/rc'
sleep 120
EOF
tty_start "fwpush-upgrade-$$" fwpush 100 40 "sh '$work/run.sh'" ||
  fail "tmux did not start"

# Warning: Cancel is the default and has the focus; Tab moves it to Continue.
wait_for 30 "QOX-5102 Firmware Upgrade" "[ Continue ]" "[>Cancel<]" ||
  fail "no warning dialog with Continue and Cancel"
focused "[>Cancel<]" || fail "Cancel does not have the focus in the warning dialog"
keys Tab
poll_until 50 0.2 focused "[ Continue ]" || fail "Tab did not move the focus to Continue"
keys Enter

# Address: the blank field shows four empty parts, as on Windows; the typed address shows
# in the field; Enter presses OK.
wait_for 30 "Version $version" "Your IP Address" "[   .   .   .   " "[>OK<]" ||
  fail "no address dialog with a blank address field after Continue"
focused "[   .   .   .   " || fail "the address field does not have the focus"
keys -l "127.0.0.2"
wait_for 30 "[127.0.0.2" || fail "the typed address did not show in the address field"
keys Enter

# Confirmation with what the device reported.
wait_for 60 "Confirm Upgrade to Ver. $version" "[>Upgrade<]" ||
  fail "no confirmation dialog for version $version"
shot=$(screen)
for field in "Serial Number" "$serial" "MAC Address" "Software Version" "$software" \
  "Hardware Version" "$hardware" "Product Name" "QOX-5102"; do
  printf '%s\n' "$shot" | grep -qF -- "$field" || fail "the confirmation lacks '$field'"
done
# The MAC as fwpush shows it: the six pairs, with or without separators.
printf '%s\n' "$shot" | grep -Eiq '00[:-]?0E[:-]?08[:-]?C4[:-]?D5[:-]?E6' ||
  fail "the confirmation lacks the MAC $mac"
keys Enter

# Upload, then the program's own reflash wait (34.976 s at its real clock).
wait_for 60 "Updating Target Firmware to QOX@127.0.0.2" ||
  fail "the upload dialog never named the target firmware and the device"
wait_for 150 "QOX@127.0.0.2 Upgrade Successful!" "$version" "[>OK<]" ||
  fail "no success dialog with version $version"
keys Enter

poll_until 150 0.2 test -s "$work/rc" || fail "fwpush still runs 30 s after OK in the success dialog"
rc=$(cat "$work/rc")
[ "$rc" = 0 ] || fail "fwpush ended with exit code $rc"

# The device: byte-exact image (its last events may come a little after the program ended).
sha=$(sha256sum "$image" | cut -d' ' -f1)
wait_line "$simlog" '"event":"reflash_done"' 10 || fail "the device never finished its reflash"
grep -Eq '"event":"upgrade_command","t_ms":[0-9.]+,"server":"127.0.0.1","port":69,"name":"/qox(0|[1-9a-f][0-9a-f]{0,3})\.bi1"' \
  "$simlog" || fail "no upgrade command naming 127.0.0.1:69 and a /qox<1 to 4 hex digits>.bi1 file"
[ "$(grep -c '"event":"tftp_done"' "$simlog")" = 1 ] || fail "not exactly one transfer"
grep '"event":"tftp_done"' "$simlog" |
  grep -q "\"complete\":true.*\"sha256\":\"$sha\".*\"expect_sha256\":\"$sha\".*\"good\":true" ||
  fail "the received image is not byte for byte $image (sha256 $sha)"
grep -q '"event":"check_failed"' "$simlog" && fail "the device logged a failed check"
stop_pid "$sim_pid"
SIM_RC=$?
[ "$SIM_RC" = 0 ] || fail "qoxsim's own checks failed (exit status $SIM_RC)"
grep -q '"event":"exit","t_ms":[0-9.]*,"checks_failed":0' "$simlog" ||
  fail "qoxsim's exit event does not report zero failed checks"
echo "ok: fwpush upgraded the device through its terminal dialogs (image sha256 $sha)"
