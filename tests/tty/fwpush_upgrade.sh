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

socket=fwpush-upgrade-$$
run_as=${FW_RUN_AS:-}
# tmux (server and client) as the user the program runs as.
tmux_as() {
  if [ -n "$run_as" ]; then runuser -u "$run_as" -- tmux "$@"; else tmux "$@"; fi
}
# The server leaves its socket file behind when killed; it is removed here too.
socket_file="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u ${run_as:+"$run_as"})/$socket"
work=$(mktemp -d)
# The user writes the exit code here.
[ -z "$run_as" ] || chmod 777 "$work"
simlog=$work/sim.log
sim_pid=
version="5.2.13(GW002)"
# Identity values unlike qoxsim's defaults, so the confirmation can only show them if
# fwpush read them from the device's status page.
serial=QX0000975310
mac=00:0E:08:C4:D5:E6
hardware=2.7.1
software="5.2.5(GW001)"

stop_sim() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
    SIM_RC=$?
    sim_pid=
  fi
}
cleanup() {
  tmux_as -L "$socket" kill-server 2>/dev/null
  rm -f "$socket_file"
  stop_sim
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

screen() { tmux_as -L "$socket" capture-pane -p -t fwpush 2>/dev/null; }
keys() { tmux_as -L "$socket" send-keys -t fwpush "$@"; }
fail() {
  echo "FAIL: $*" >&2
  echo "--- the screen was:" >&2
  screen >&2
  echo "--- the device's log (without the packets):" >&2
  grep -v '"event":"tftp_[rt]x"' "$simlog" | cut -c1-300 >&2
  exit 1
}

# wait_for SECONDS TEXT...: until the screen shows every TEXT at once (5 polls a second).
# An error message box ends the wait (and the test) at once.
wait_for() {
  limit=$(($1 * 5))
  shift
  i=0
  while [ $i -lt $limit ]; do
    shot=$(screen)
    printf '%s\n' "$shot" | grep -qF -e "Upgrade Failed" -e " Error " &&
      fail "fwpush shows an error message"
    all=1
    for text in "$@"; do
      printf '%s\n' "$shot" | grep -qF -- "$text" || { all=0; break; }
    done
    [ $all = 1 ] && return 0
    sleep 0.2
    i=$((i + 1))
  done
  return 1
}

# focused TEXT: the control drawn in reverse video (the focus) starts with TEXT.
focused() {
  tmux_as -L "$socket" capture-pane -e -p -t fwpush 2>/dev/null |
    grep -qF -- "$(printf '\033[7m')$1"
}

# The device.
"$qoxsim" --address 127.0.0.2 --run-for 280 --log "$simlog" --expect-image "$image" \
  --expect-transfer --reflash-ms 3000 --serial "$serial" --mac "$mac" --hardware "$hardware" \
  --software "$software" >"$work/sim.out" 2>&1 &
sim_pid=$!
i=0
until grep -q '"event":"ready"' "$simlog" 2>/dev/null; do
  kill -0 "$sim_pid" 2>/dev/null || fail "qoxsim did not start: $(cat "$work/sim.out")"
  [ $i -ge 100 ] && fail "qoxsim not ready within 10 s"
  sleep 0.1
  i=$((i + 1))
done

# The program, through a wrapper that keeps its exit code.
cat >"$work/run.sh" <<EOF
TERM=screen '$program'
echo \$? > '$work/rc'
sleep 120
EOF
tmux_as -L "$socket" -f /dev/null new-session -d -s fwpush -x 100 -y 40 "sh '$work/run.sh'" ||
  fail "tmux did not start"

# Warning: Cancel is the default and has the focus; Tab moves it to Continue.
wait_for 30 "QOX-5102 Firmware Upgrade" "[ Continue ]" "[>Cancel<]" ||
  fail "no warning dialog with Continue and Cancel"
focused "[>Cancel<]" || fail "Cancel does not have the focus in the warning dialog"
keys Tab
i=0
until focused "[ Continue ]"; do
  [ $i -ge 50 ] && fail "Tab did not move the focus to Continue"
  sleep 0.2
  i=$((i + 1))
done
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

i=0
until [ -s "$work/rc" ]; do
  [ $i -ge 150 ] && fail "fwpush still runs 30 s after OK in the success dialog"
  sleep 0.2
  i=$((i + 1))
done
rc=$(cat "$work/rc")
[ "$rc" = 0 ] || fail "fwpush ended with exit code $rc"

# The device: byte-exact image (its last events may come a little after the program ended).
sha=$(sha256sum "$image" | cut -d' ' -f1)
i=0
until grep -q '"event":"reflash_done"' "$simlog"; do
  [ $i -ge 100 ] && fail "the device never finished its reflash"
  sleep 0.1
  i=$((i + 1))
done
grep -Eq '"event":"upgrade_command","t_ms":[0-9.]+,"server":"127.0.0.1","port":69,"name":"/qox(0|[1-9a-f][0-9a-f]{0,3})\.bi1"' \
  "$simlog" || fail "no upgrade command naming 127.0.0.1:69 and a /qox<1 to 4 hex digits>.bi1 file"
[ "$(grep -c '"event":"tftp_done"' "$simlog")" = 1 ] || fail "not exactly one transfer"
grep '"event":"tftp_done"' "$simlog" |
  grep -q "\"complete\":true.*\"sha256\":\"$sha\".*\"expect_sha256\":\"$sha\".*\"good\":true" ||
  fail "the received image is not byte for byte $image (sha256 $sha)"
grep -q '"event":"check_failed"' "$simlog" && fail "the device logged a failed check"
stop_sim
[ "$SIM_RC" = 0 ] || fail "qoxsim's own checks failed (exit status $SIM_RC)"
grep -q '"event":"exit","t_ms":[0-9.]*,"checks_failed":0' "$simlog" ||
  fail "qoxsim's exit event does not report zero failed checks"
echo "ok: fwpush upgraded the device through its terminal dialogs (image sha256 $sha)"
