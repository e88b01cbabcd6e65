#!/bin/sh
# The terminal pictures, run by scripts/screenshots.sh inside tests/netns-run:
#   screenshots_tty.sh RELEASE_BUILD DOCS_DIR
# The Linux fwpush in tmux (80 x 24, UTF-8) through an upgrade of qoxsim: each screen
# is captured as text and drawn as a PNG in a monospaced font.
set -u
build=$1
docs=$2
. "$(dirname "$0")/../tests/lib/harness.sh"
harness_traps
work_dir work
screen() { tty_screen; }
keys() { tty_keys "$@"; }
wait_for() { tty_wait_text "$1" "$2" || fail "'$2' never showed"; }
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

start_qoxsim "$build/sim/qoxsim" "$work/sim.log" "$work/sim.out" --address 127.0.0.2 --run-for 300 \
  --reflash-ms 3000 --product QOX-5102 --serial QX0000123456 --software "5.2.5(GW001)" \
  --hardware 1.0.1 --mac 00:0E:08:1A:2B:3C
tty_start "fwshots-$$" shots 80 24 \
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
