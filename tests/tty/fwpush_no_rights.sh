#!/bin/sh
# The Linux fwpush run by an ordinary user, who may not bind the TFTP ports (UDP 69 to
# 168): after the confirmation the program shows its own message "Upgrade Failed: Can't
# bind TFTP listener socket" unchanged, and once the terminal is given back it prints one
# line on stderr that tells how to get the right. Inside tests/netns-run, as real root
# (the program then runs as nobody through setpriv; in a user namespace only root is
# mapped, so the test skips there):
#   fwpush_no_rights.sh FWPUSH QOXSIM
# Every wait is bounded; the tmux server and qoxsim started here are stopped here.
set -u
program=$1
qoxsim=$2
command -v tmux >/dev/null 2>&1 || { echo "tmux missing; skipping"; exit 77; }
command -v setpriv >/dev/null 2>&1 || { echo "setpriv missing; skipping"; exit 77; }
if [ "$(id -u)" != 0 ] || ! grep -q '^ *0 *0 *4294967295$' /proc/self/uid_map; then
  echo "not real root (a user namespace maps only root); skipping" >&2
  exit 77
fi

. "$(dirname "$0")/../lib/harness.sh"
harness_traps
work_dir work 755

screen() { tty_screen; }
keys() { tty_keys "$@"; }
# After a failure: the screen and what fwpush printed.
show_run() {
  tty_show_screen
  echo "--- stderr of fwpush:" >&2
  cat "$work/err" >&2 2>/dev/null
}
HARNESS_ON_FAIL=show_run
# wait_for SECONDS TEXT: until the screen shows TEXT (5 polls a second).
wait_for() { tty_wait_text "$1" "$2"; }

start_qoxsim "$qoxsim" "$work/sim.log" "$work/sim.out" --address 127.0.0.2 --run-for 200

# nobody, without any capability; stdout is the terminal, stderr a file of root's.
cat >"$work/run.sh" <<EOF
TERM=screen setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all \
  '$program' 2>'$work/err'
echo \$? > '$work/rc'
sleep 60
EOF
tty_start "fwpush-norights-$$" fwpush 100 40 "sh '$work/run.sh'" ||
  fail "tmux did not start"

wait_for 30 "[ Continue ]" || fail "no warning dialog"
keys Tab Enter
wait_for 30 "Your IP Address" || fail "no address dialog"
keys -l 127.0.0.2
wait_for 30 "[127.0.0.2" || fail "the typed address did not show"
keys Enter
wait_for 60 "[>Upgrade<]" || fail "no confirmation dialog"
keys Enter
wait_for 60 "Upgrade Failed: Can't bind TFTP listener socket" ||
  fail "no message 'Upgrade Failed: Can't bind TFTP listener socket'"
# The box text stays the program's own: nothing of the hint is in it.
screen | grep -q "setcap" && fail "the hint is inside the message box"
[ -s "$work/err" ] && fail "something was printed before the message box was closed"
keys Enter
poll_until 150 0.2 test -s "$work/rc" || fail "fwpush still runs 30 s after OK in the message box"
[ "$(cat "$work/rc")" = 0 ] || fail "fwpush ended with exit code $(cat "$work/rc")"
[ "$(wc -l <"$work/err")" = 1 ] || fail "stderr is not exactly one line"
grep -q "^fwpush: not allowed to bind the TFTP port (UDP 69 to 168) as this user: run it as root, install the fwtools package, or grant the right with: sudo setcap cap_net_bind_service=ep /.*fwpush$" \
  "$work/err" || fail "the hint line is not as expected"
echo "ok: the message box kept its text; then: $(cat "$work/err")"
