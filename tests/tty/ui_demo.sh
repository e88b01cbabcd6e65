#!/bin/sh
# Drives tests/tty/ui_demo.cpp in a private tmux server: typed text appears in the edit,
# the password edit shows stars, Down picks the next list entry, Enter presses the default button (message box), Enter
# dismisses the box, Esc cancels the dialog and the program exits with 0.
# Every wait is bounded; the tmux server is killed by its own socket name at the end.
demo=$1
command -v tmux >/dev/null 2>&1 || { echo "tmux missing"; exit 77; }
sock="fwui-$$"
sockfile="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"
tmux -L "$sock" -f /dev/null new-session -d -x 100 -y 40 \
  "TERM=screen $demo; echo demo-exit-\$?; sleep 120" || exit 1
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -f "$sockfile"' EXIT

screen() { tmux -L "$sock" capture-pane -p; }
# wait_for TEXT [absent]: up to 30 s until the pane shows TEXT (or no longer shows it).
wait_for() {
  i=0
  while [ $i -lt 150 ]; do
    if screen | grep -qF -- "$1"; then [ -z "$2" ] && return 0
    else [ -n "$2" ] && return 0; fi
    sleep 0.2
    i=$((i + 1))
  done
  echo "FAIL: waiting for ${2:+absence of }'$1'; the screen was:"
  screen
  exit 1
}
keys() { tmux -L "$sock" send-keys "$@"; }

wait_for "Demo Dialog"
wait_for "[>OK<]"
keys -l "hello"
wait_for "[hello"
keys Tab
keys -l "pw1"
wait_for "[***"
screen | grep -qF "pw1" && { echo "FAIL: the password shows in clear"; screen; exit 1; }
keys BSpace
wait_for "[** "
keys Tab
wait_for "[127.0.0.1"
keys Down
wait_for "[127.0.0.3"
keys Enter
wait_for "You typed: hello via 127.0.0.3"
keys Enter
wait_for "You typed: hello" absent
wait_for "Demo Dialog"
keys Escape
wait_for "demo-exit-0"
echo "tty demo: ok"
