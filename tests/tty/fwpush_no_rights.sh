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

socket=fwpush-norights-$$
socket_file="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
work=$(mktemp -d)
chmod 755 "$work"
sim_pid=
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null
  rm -f "$socket_file"
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

screen() { tmux -L "$socket" capture-pane -p -t fwpush 2>/dev/null; }
keys() { tmux -L "$socket" send-keys -t fwpush "$@"; }
fail() {
  echo "FAIL: $*" >&2
  echo "--- the screen was:" >&2
  screen >&2
  echo "--- stderr of fwpush:" >&2
  cat "$work/err" >&2 2>/dev/null
  exit 1
}
# wait_for SECONDS TEXT: until the screen shows TEXT (5 polls a second).
wait_for() {
  i=0
  while [ $i -lt $(($1 * 5)) ]; do
    screen | grep -qF -- "$2" && return 0
    sleep 0.2
    i=$((i + 1))
  done
  return 1
}

"$qoxsim" --address 127.0.0.2 --run-for 200 --log "$work/sim.log" >"$work/sim.out" 2>&1 &
sim_pid=$!
i=0
until grep -q '"event":"ready"' "$work/sim.log" 2>/dev/null; do
  kill -0 "$sim_pid" 2>/dev/null || fail "qoxsim did not start: $(cat "$work/sim.out")"
  [ $i -ge 100 ] && fail "qoxsim not ready within 10 s"
  sleep 0.1
  i=$((i + 1))
done

# nobody, without any capability; stdout is the terminal, stderr a file of root's.
cat >"$work/run.sh" <<EOF
TERM=screen setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all \
  '$program' 2>'$work/err'
echo \$? > '$work/rc'
sleep 60
EOF
tmux -L "$socket" -f /dev/null new-session -d -s fwpush -x 100 -y 40 "sh '$work/run.sh'" ||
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
i=0
until [ -s "$work/rc" ]; do
  [ $i -ge 150 ] && fail "fwpush still runs 30 s after OK in the message box"
  sleep 0.2
  i=$((i + 1))
done
[ "$(cat "$work/rc")" = 0 ] || fail "fwpush ended with exit code $(cat "$work/rc")"
[ "$(wc -l <"$work/err")" = 1 ] || fail "stderr is not exactly one line"
grep -q "^fwpush: not allowed to bind the TFTP port (UDP 69 to 168) as this user: run it as root, install the fwtools package, or grant the right with: sudo setcap cap_net_bind_service=ep /.*fwpush$" \
  "$work/err" || fail "the hint line is not as expected"
echo "ok: the message box kept its text; then: $(cat "$work/err")"
