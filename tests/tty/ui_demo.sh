#!/bin/sh
# Drives tests/tty/ui_demo.cpp in a private tmux server: typed text appears in the edit,
# the password edit shows stars, Down picks the next list entry, Enter presses the default button (message box), Enter
# dismisses the box, Esc cancels the dialog and the program exits with 0.
# Every wait is bounded; the tmux server is killed by its own socket name at the end.
demo=$1
command -v tmux >/dev/null 2>&1 || { echo "tmux missing"; exit 77; }
. "$(dirname "$0")/../lib/harness.sh"
harness_traps
tty_start "fwui-$$" demo 100 40 "TERM=screen $demo; echo demo-exit-\$?; sleep 120" || exit 1

screen() { tty_screen; }
HARNESS_ON_FAIL=tty_show_screen
tty_lacks() { ! tty_shows "$1"; }
# wait_for TEXT [absent]: up to 30 s until the pane shows TEXT (or no longer shows it).
wait_for() {
  if [ -z "${2:-}" ]; then
    poll_until 150 0.2 tty_shows "$1"
  else
    poll_until 150 0.2 tty_lacks "$1"
  fi || die "waiting for ${2:+absence of }'$1'"
}
keys() { tty_keys "$@"; }

wait_for "Demo Dialog"
wait_for "[>OK<]"
keys -l "hello"
wait_for "[hello"
keys Tab
keys -l "pw1"
wait_for "[***"
tty_shows "pw1" && die "the password shows in clear"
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
