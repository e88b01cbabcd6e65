#!/bin/sh
# The Linux fwpush in a terminal: run in tmux (its own server socket), the warning dialog
# must be drawn with its title, and Esc must end the run with exit code 0.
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

tmux -L "$socket" -f /dev/null new-session -d -s fwpush -x 100 -y 40 \
  "TERM=screen '$program'; echo \$? > '$work/rc'; sleep 30" || {
  echo "FAIL: tmux did not start" >&2
  exit 1
}

if ! wait_for 'screen | grep -q "QOX-5102 Firmware Upgrade"'; then
  echo "FAIL: the warning dialog's title never appeared; the screen was:" >&2
  screen >&2
  exit 1
fi
if ! screen | grep -q "Cancel"; then
  echo "FAIL: no Cancel button on the warning dialog" >&2
  screen >&2
  exit 1
fi

tmux -L "$socket" send-keys -t fwpush Escape
if ! wait_for '[ -s "$work/rc" ]'; then
  echo "FAIL: fwpush still runs 30 s after Esc; the screen was:" >&2
  screen >&2
  exit 1
fi
rc=$(cat "$work/rc")
if [ "$rc" != "0" ]; then
  echo "FAIL: fwpush ended with exit code $rc" >&2
  exit 1
fi
echo "ok: warning dialog drawn, Esc ended fwpush with exit code 0"
