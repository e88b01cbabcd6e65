#!/bin/sh
# The terminal pictures, run by scripts/screenshots.sh inside tests/netns-run:
#   screenshots_tty.sh RELEASE_BUILD DOCS_DIR
# The Linux fwpush in tmux (80 x 24, UTF-8) through an upgrade of qoxsim: each screen
# is captured as text and drawn as a PNG in a monospaced font.
set -u
build=$1
docs=$2
socket=fwshots-$$
socket_file="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
work=$(mktemp -d)
sim_pid=
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null
  rm -f "$socket_file"
  [ -n "$sim_pid" ] && { kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null; }
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
fail() { echo "FAIL: $*" >&2; exit 1; }
screen() { tmux -L "$socket" capture-pane -p -t shots 2>/dev/null; }
keys() { tmux -L "$socket" send-keys -t shots "$@"; }
wait_for() {
  i=0
  while [ $i -lt $(($1 * 5)) ]; do
    screen | grep -qF -- "$2" && return 0
    sleep 0.2
    i=$((i + 1))
  done
  fail "'$2' never showed"
}
# shot NAME: the screen as a PNG, light text on a dark terminal, one line drawn at a time
# (ImageMagick's label: refuses a text as long as a whole screen).
shot() {
  sleep 0.5
  screen >"$work/$1.txt"
  set -- "$1" -size 740x460 xc:"#1e1e1e" -font DejaVu-Sans-Mono -pointsize 15 -fill "#d8d8d8"
  y=22
  while IFS= read -r line; do
    # % starts an escape in -annotate's text.
    set -- "$@" -annotate "+10+$y" "$(printf '%s' "$line" | sed 's/%/%%/g')"
    y=$((y + 18))
  done <"$work/$1.txt"
  name=$1
  shift
  convert "$@" "$docs/$name.png" || fail "cannot draw $name"
  echo "picture: docs/$name.png"
}

"$build/sim/qoxsim" --address 127.0.0.2 --run-for 300 --log "$work/sim.log" --reflash-ms 3000 \
  --product QOX-5102 --serial QX0000123456 --software "5.2.5(GW001)" --hardware 1.0.1 \
  --mac 00:0E:08:1A:2B:3C >/dev/null 2>&1 &
sim_pid=$!
i=0
until grep -q '"event":"ready"' "$work/sim.log" 2>/dev/null; do
  [ $i -ge 100 ] && fail "qoxsim not ready"
  sleep 0.1
  i=$((i + 1))
done
tmux -L "$socket" -f /dev/null new-session -d -s shots -x 80 -y 24 \
  "LC_ALL=C.UTF-8 TERM=screen '$build/fwpush/fwpush'; sleep 30" || fail "tmux did not start"
wait_for 30 "[ Continue ]"
shot tty-fwpush-warning
keys Tab Enter
wait_for 30 "Your IP Address"
shot tty-fwpush-address
keys -l 127.0.0.2
keys Enter
wait_for 60 "[>Upgrade<]"
shot tty-fwpush-confirm
keys Enter
wait_for 60 "Updating "
shot tty-fwpush-upload
wait_for 120 "Upgrade Successful!"
shot tty-fwpush-success
keys Enter
