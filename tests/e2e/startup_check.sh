#!/bin/sh
# One startup case: runs a scripted program with a script and checks its transcript.
#   startup_check.sh PROGRAM CASE_DIR/NAME
# NAME.script is the script (it sets its own `timeout`); NAME.expect holds one check a
# line: "+ ERE" some transcript line must match, "- ERE" no line may match. The process
# must exit 0 and its transcript must end with "exit 0".
set -u
program=$1
case=$2
. "$(dirname "$0")/../lib/harness.sh"
harness_traps
work_dir work
transcript=$work/transcript
fail_goes_on "$(basename "$case")"

run_scripted "$transcript" "$program" "$case.script" >/dev/null
status=$?

[ "$status" -eq 0 ] || fail "exit status $status (3 means the script's timeout hit)"
check_last transcript "$transcript" "exit 0"
while IFS= read -r line; do
  kind=${line%% *}
  pattern=${line#* }
  case "$kind" in
  +) grep -Eq -- "$pattern" "$transcript" || fail "no line matches: $pattern" ;;
  -) if grep -Eq -- "$pattern" "$transcript"; then fail "a line matches: $pattern"; fi ;;
  '' | '#'*) ;;
  *) fail "bad check line: $line" ;;
  esac
done <"$case.expect"

if [ "$FAILURES" -ne 0 ]; then
  show "$transcript" "transcript of $(basename "$case") ---"
  exit 1
fi
echo "ok $(basename "$case")"
