#!/bin/sh
# run_fuzz.sh BINARY CORPUS WORK SECONDS SUMMARY [FLAG...]
# Replays every committed input of CORPUS through the libFuzzer BINARY, then fuzzes for
# SECONDS with the target's own libFuzzer FLAGs, growing WORK/corpus (seeded from CORPUS;
# the source tree is never written) and leaving any crashing input in WORK/artifacts.
# Prints one line: executions, speed and coverage; appends it to SUMMARY unless that is
# "-". Exits non-zero on any crash.
set -u
bin=$1 corpus=$2 work=$3 seconds=$4 summary=$5
shift 5
name=$(basename "$corpus")
mkdir -p "$work/corpus" "$work/artifacts" "$work/earlier"
# Crash inputs of an earlier run are kept aside, so this run counts only its own.
find "$work/artifacts" -type f -exec mv {} "$work/earlier/" \;

files=$(find "$corpus" -type f | sort)
if [ -z "$files" ]; then
  echo "run_fuzz: $name: no inputs in $corpus" >&2
  exit 1
fi
# shellcheck disable=SC2086  # file names in the corpus carry no blanks
if ! "$bin" $files >"$work/replay.log" 2>&1; then
  echo "run_fuzz: $name: a committed input fails:" >&2
  tail -n 40 "$work/replay.log" >&2
  exit 1
fi
count=$(echo "$files" | wc -l)

"$bin" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$work/artifacts/" "$@" "$work/corpus" "$corpus" >"$work/fuzz.log" 2>&1
status=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/fuzz.log" | tail -n 1)
speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/fuzz.log" | tail -n 1)
cov=$(grep -E '^#[0-9]+' "$work/fuzz.log" | tail -n 1 | sed -n 's/.* cov: \([0-9]*\) ft: \([0-9]*\).*/cov \1 ft \2/p')
crashes=$(find "$work/artifacts" -type f | wc -l)
line="$name: replayed $count committed inputs; fuzzed ${seconds}s: ${runs:-?} executions, ${speed:-?} exec/s, ${cov:-cov ?}, corpus $(find "$work/corpus" -type f | wc -l) inputs, $crashes crash inputs"
echo "$line"
[ "$summary" != "-" ] && echo "$line" >>"$summary"
if [ "$status" != 0 ] || [ "$crashes" != 0 ]; then
  echo "run_fuzz: $name: the fuzzer failed (status $status):" >&2
  grep -E -A 30 'ERROR|invariant broken|deadly signal' "$work/fuzz.log" | head -n 60 >&2
  find "$work/artifacts" -type f >&2
  exit 1
fi
exit 0
