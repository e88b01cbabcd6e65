#!/bin/sh
# One startup case: runs a scripted program with a script and checks its transcript.
#   startup_check.sh PROGRAM CASE_DIR/NAME
# NAME.script is the script (it sets its own `timeout`); NAME.expect holds one check a
# line: "+ ERE" some transcript line must match, "- ERE" no line may match. The process
# must exit 0 and its transcript must end with "exit 0".
set -u
program=$1
case=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
transcript=$work/transcript

"$program" "$case.script" 2>"$transcript" >/dev/null </dev/null
status=$?
failures=0
fail() {
  echo "FAIL [$(basename "$case")]: $*" >&2
  failures=$((failures + 1))
}

[ "$status" -eq 0 ] || fail "exit status $status (3 means the script's timeout hit)"
last=$(tail -n 1 "$transcript")
[ "$last" = "exit 0" ] || fail "last transcript line is '$last', not 'exit 0'"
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

if [ "$failures" -ne 0 ]; then
  echo "--- transcript of $(basename "$case") ---" >&2
  cat "$transcript" >&2
  exit 1
fi
echo "ok $(basename "$case")"
