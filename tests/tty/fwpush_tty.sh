#!/bin/sh
# The Linux fwpush in a terminal of 80 x 25, run in tmux (its own server socket): the
# warning dialog must be drawn with its title and its whole text (down to its last words),
# and Esc must end the run with exit code 0. A second run goes on (Tab, Enter) to the
# address dialog, whose label "Your IP Address" must show whole and whose blank address
# control shows four empty fields as on Windows. Boxes are drawn with the terminal's
# Unicode line characters in a UTF-8 locale and with + - | in the C locale.
#   fwpush_tty.sh PROGRAM
# Every wait is bounded; the tmux server started here is stopped here.
set -u
program=$1
socket=fwpush-tty-$$
# kill-server leaves the socket file behind; it is removed here too.
socket_file="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
work=$(mktemp -d)
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null
  rm -f "$socket_file"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

screen() { tmux -L "$socket" capture-pane -p -t fwpush 2>/dev/null; }

# wait_for TEST: up to 30 s (150 x 0.2 s) until the shell test TEST holds.
wait_for() {
  i=0
  while [ $i -lt 150 ]; do
    if eval "$1"; then return 0; fi
    sleep 0.2
    i=$((i + 1))
  done
  return 1
}

# start [LOCALE]: fwpush in a new tmux session of 80 x 25 (a new rc file for each run),
# with LC_ALL=LOCALE (default C).
start() {
  rm -f "$work/rc"
  tmux -L "$socket" -f /dev/null new-session -d -s fwpush -x 80 -y 25 \
    "LC_ALL=${1:-C} TERM=screen '$program'; echo \$? > '$work/rc'; sleep 30" || {
    echo "FAIL: tmux did not start" >&2
    exit 1
  }
}
# fail_with TEXT: says TEXT and shows the screen.
fail_with() {
  echo "FAIL: $1; the screen was:" >&2
  screen >&2
  exit 1
}

start
wait_for 'screen | grep -q "QOX-5102 Firmware Upgrade"' ||
  fail_with "the warning dialog's title never appeared"
# The text's first and last words: nothing of it is cut off at 80 x 25.
wait_for 'screen | grep -qF "upgrade manually."' ||
  fail_with "the end of the warning text is not on screen"
screen | grep -qF "WARNING: Forcing a firmware upgrade" || fail_with "the warning text does not start"
screen | grep -q "Cancel" || fail_with "no Cancel button on the warning dialog"

tmux -L "$socket" send-keys -t fwpush Escape
wait_for '[ -s "$work/rc" ]' || fail_with "fwpush still runs 30 s after Esc"
rc=$(cat "$work/rc")
if [ "$rc" != "0" ]; then
  echo "FAIL: fwpush ended with exit code $rc" >&2
  exit 1
fi
tmux -L "$socket" kill-server 2>/dev/null

# Continue to the address dialog: its label whole, beside the list of local addresses.
start
wait_for 'screen | grep -q "\[ Continue \]"' || fail_with "no Continue button on the warning dialog"
tmux -L "$socket" send-keys -t fwpush Tab Enter
wait_for 'screen | grep -qF "Please enter IP address"' || fail_with "no address dialog after Continue"
wait_for 'screen | grep -qF "Your IP Address ["' || fail_with "the label 'Your IP Address' is not whole"
screen | grep -Eq '\[   \.   \.   \.    *\]' || fail_with "the blank address control is not four empty fields"
screen | grep -qF "0.0.0.0" && fail_with "the blank address control shows 0.0.0.0"
# The C locale: ASCII corners and lines around the dialog.
screen | grep -Eq '^ *\+-+ QOX-5102 Firmware Upgrade -+\+ *$' ||
  fail_with "no ASCII box top line (+--- title ---+) in the C locale"
tmux -L "$socket" send-keys -t fwpush Escape
wait_for '[ -s "$work/rc" ]' || fail_with "fwpush still runs 30 s after Esc in the address dialog"
tmux -L "$socket" kill-server 2>/dev/null

# A UTF-8 locale: the same box in the terminal's Unicode line characters.
if locale -a 2>/dev/null | grep -qix 'c.utf-\{0,1\}8'; then
  start C.UTF-8
  wait_for 'screen | grep -qF "QOX-5102 Firmware Upgrade"' ||
    fail_with "the warning dialog's title never appeared (C.UTF-8)"
  top=$(screen | grep -F "QOX-5102 Firmware Upgrade" | head -1)
  printf '%s\n' "$top" | LC_ALL=C.UTF-8 grep -q '^ *┌─* QOX-5102 Firmware Upgrade ─*┐ *$' ||
    fail_with "no Unicode box top line (┌─ title ─┐) in C.UTF-8: $top"
  screen | LC_ALL=C.UTF-8 grep -q '└─*┘' || fail_with "no Unicode box bottom line (└──┘) in C.UTF-8"
  tmux -L "$socket" send-keys -t fwpush Escape
  wait_for '[ -s "$work/rc" ]' || fail_with "fwpush still runs 30 s after Esc (C.UTF-8)"
else
  echo "note: no C.UTF-8 locale here; the Unicode boxes are not checked" >&2
fi
echo "ok: warning dialog whole at 80 x 25, Esc ended fwpush with exit code 0; address label whole, blank address as empty fields; boxes in ASCII (C) and Unicode (UTF-8)"
