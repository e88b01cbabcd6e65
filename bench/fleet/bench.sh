#!/bin/sh
# bench-fleet (inside tests/netns-run): one device, then N devices, upgraded by fwfleet
# against qoxsim playing N devices in one process. Each run is measured by GNU time
# (wall, peak resident set, user and system time of fwfleet alone); the one-device run is
# repeated three times and its median taken. Prints a small table and the ratios.
#   bench.sh FWFLEET QOXSIM IMAGE N
FWFLEET=$1 QOXSIM=$2 IMAGE=$3 N=${4:-100}
SPEED=10
[ -x /usr/bin/time ] || { echo "bench-fleet needs GNU time (Debian package time)"; exit 1; }
T=$(mktemp -d)
SIM=
trap '[ -n "$SIM" ] && { kill "$SIM"; wait "$SIM"; }; rm -rf "$T"' EXIT
"$QOXSIM" --devices "$N" --log-dir "$T" --log "$T/process.log" --run-for 900 \
  --expect-image "$IMAGE" --reflash-ms 300 >/dev/null 2>&1 &
SIM=$!
i=0
until grep -q '"event":"ready"' "$T/process.log" 2>/dev/null; do
  i=$((i + 1)); [ $i -gt 200 ] && { echo "qoxsim not ready"; exit 1; }; sleep 0.1
done
ADDRESSES=$(i=2; while [ $i -le $((N + 1)) ]; do printf '127.0.0.%d ' $i; i=$((i + 1)); done)

# run NAME ARGS...: one fwfleet upgrade; appends "name wall rss_kib user sys" to $T/results.
run() {
  name=$1; shift
  FWFLEET_TEST_CLOCK_SPEED=$SPEED /usr/bin/time -f "$name %e %M %U %S" -o "$T/time" \
    "$FWFLEET" upgrade --yes "$@" >"$T/out" 2>"$T/err" </dev/null
  rc=$?
  tail -n 1 "$T/time" >> "$T/results"
  ok=$(sed -n 's/^\([0-9]*\) of \([0-9]*\) succeeded$/\1\/\2/p' "$T/out")
  echo "  $(tail -n 1 "$T/time")  exit $rc, $ok succeeded"
}
echo "fwfleet upgrade, program clock x$SPEED (reflash wait 3.5 s), qoxsim with $N devices:"
run one 127.0.0.2
run one 127.0.0.3
run one 127.0.0.4
# shellcheck disable=SC2086
run all_jobs8 $ADDRESSES
# shellcheck disable=SC2086
run all_jobs32 --jobs 32 $ADDRESSES
awk -v n="$N" '
  $1 == "one" { one[++k] = $2; rss1 = $3 > rss1 ? $3 : rss1 }
  $1 ~ /^all/ { wall[$1] = $2; rss[$1] = $3; cpu[$1] = $4 + $5 }
  END {
    # median of three
    a = one[1]; b = one[2]; c = one[3]
    m = (a > b) ? ((b > c) ? b : ((a > c) ? c : a)) : ((a > c) ? a : ((b > c) ? c : b))
    printf "\none device: %.2f s (median of 3), peak RSS %d KiB\n", m, rss1
    for (r in wall)
      printf "%s: %d devices in %.2f s = %.2f x one device (goal <= 3; %d x one = %.0f s), peak RSS %d KiB (%+.1f KiB per extra device), CPU %.2f s\n",
        r, n, wall[r], wall[r] / m, n, n * m, rss[r], (rss[r] - rss1) / (n - 1), cpu[r]
  }' "$T/results"
