#!/bin/sh
# Loss soak (not part of CI): many whole upgrades over a lossy, duplicating, reordering
# TFTP path, half with fwpush (running device), half with fwrescue (recovery through the
# group), each against a fresh qoxsim with a fresh random seed.
#   sh tests/soak/loss_soak.sh [BUILD_DIR]        (default build/debug)
# Settings from the environment: RUNS (transfers in all, default 200), CLOCK (program clock
# speed, default 20), FAULTS (qoxsim flags, default "--loss 5 --dup 5 --delay 5
# --delay-max-ms 40"), KEEP (where the logs of runs that did not pass go, default
# $TMPDIR/fw-soak-failures). Prints, per program and in all: transfers, ok, corrupted (the device got
# other bytes), hung (no end within the bounded time), failed (any other failed check, such
# as a doubled block on the wire), and the median time of a whole run; and the seed of every
# run that did not pass, so it can be replayed (loss_run.sh PROGRAM BUILD FLAGS --seed S).
# It makes its own private network namespace; every run is bounded by loss_run.sh.
set -u
cd "$(dirname "$0")/../.."
build=${1:-build/debug}
if [ "${FW_IN_SOAK_NETNS:-}" != 1 ]; then
  FW_IN_SOAK_NETNS=1 exec tests/netns-run sh "$0" "$@"
fi
RUNS=${RUNS:-200}
export CLOCK=${CLOCK:-20}
FAULTS=${FAULTS:---loss 5 --dup 5 --delay 5 --delay-max-ms 40}
export KEEP=${KEEP:-${TMPDIR:-/tmp}/fw-soak-failures}
results=$(mktemp)
trap 'rm -f "$results"' EXIT

echo "soak: $RUNS transfers, clock $CLOCK, faults: $FAULTS, build $build"
n=0
while [ $n -lt "$RUNS" ]; do
  if [ $((n % 2)) = 0 ]; then program=fwpush; else program=fwrescue; fi
  # shellcheck disable=SC2086
  line=$(sh tests/e2e/loss_run.sh $program "$build" $FAULTS 2>/dev/null | grep '^result:' | tail -n 1)
  [ -n "$line" ] || line="result: failed ms=0 seed=?"
  echo "$program $line" >>"$results"
  n=$((n + 1))
  [ $((n % 20)) = 0 ] && echo "soak: $n/$RUNS done"
done

summary() {  # summary LABEL PATTERN
  grep -E "$2" "$results" | awk -v label="$1" '
    { verdict = $3; split($4, m, "="); ms[NR] = m[2] + 0; count[verdict]++ }
    END {
      n = asort_ms(NR)
      med = NR == 0 ? 0 : (NR % 2 ? ms[(NR + 1) / 2] : (ms[NR / 2] + ms[NR / 2 + 1]) / 2)
      printf "%-9s transfers %d  ok %d  corrupted %d  hung %d  failed %d  median %.1f s\n", label, NR,
             count["ok"], count["corrupted"], count["hung"], count["failed"], med / 1000
    }
    # insertion sort: mawk has no asort
    function asort_ms(k,    i, j, v) {
      for (i = 2; i <= k; i++) { v = ms[i]; for (j = i - 1; j >= 1 && ms[j] > v; j--) ms[j + 1] = ms[j]; ms[j + 1] = v }
      return k
    }'
}
summary fwpush '^fwpush '
summary fwrescue '^fwrescue '
summary all '.'
grep -v ' result: ok ' "$results" | sed 's/^/not ok: /'
! grep -qv ' result: ok ' "$results"
