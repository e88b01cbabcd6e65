#!/bin/sh
# fwfleet.exe, the Windows console program, under wine: status of two simulated devices
# (one behind a Digest login, the password from FWFLEET_PASSWORD) and an address where
# nothing answers: the table on stdout, exit 1, and the devices saw the 53-byte status
# request over wine's winsock.
#   fleet_wine_status.sh QOXSIM
set -u
. "$(dirname "$0")/../lib/harness.sh"
. "$(dirname "$0")/../win/lib.sh"
harness_traps 143
qoxsim=$1
fwfleet=$(find_exe fwfleet) || { echo "no fwfleet.exe under $FW_WINDOWS_BUILD_DIR (build the windows preset); skipping" >&2; exit 77; }
[ -x "$qoxsim" ] || fail "no simulated device at $qoxsim (build the qoxsim target)"
logs=$FW_ARTIFACTS/devices
mkdir -p "$logs"
rm -f "$logs"/*.log
start_sim "$qoxsim" "$logs/process.log" --devices 2 --log-dir "$logs" \
  --device 2 '--digest-user admin --digest-password s3cret --require-good-digest'

out=$FW_WINE_LOGS/fwfleet.out
FWFLEET_PASSWORD=s3cret "$FW_WINE" "$fwfleet" status 127.0.0.2 127.0.0.3 127.0.0.4 >"$out" 2>"$FW_WINE_LOGS/fwfleet.err" </dev/null
rc=$?
cp "$out" "$FW_ARTIFACTS/fwfleet.out"
[ "$rc" -eq 1 ] || fail "exit status $rc, wanted 1 (one device silent): $(cat "$out" "$FW_WINE_LOGS/fwfleet.err")"
tr -d '\r' <"$out" >"$out.unix"
grep -Eq '^127\.0\.0\.2 +QOX-5102 +000E081A2B3C +QX0000123456 +5\.2\.5\(GW001\) +1\.0\.1 +yes$' "$out.unix" ||
  fail "no row for 127.0.0.2: $(cat "$out.unix")"
grep -Eq '^127\.0\.0\.3 +QOX-5102 +000E081A2B3D +QX0000123002 ' "$out.unix" || fail "no row for 127.0.0.3 through its login: $(cat "$out.unix")"
grep -Eq '^127\.0\.0\.4 +Upgrade Failed: No Response From QOX$' "$out.unix" || fail "no failure row for 127.0.0.4: $(cat "$out.unix")"
for a in 127.0.0.2 127.0.0.3; do
  grep '"event":"http_request"' "$logs/$a.log" | head -n 1 | grep -q '"len":53,' || fail "$a: the first request is not the 53-byte status request"
done
grep -q '"event":"digest".*"verified":true' "$logs/127.0.0.3.log" || fail "127.0.0.3: no verified login"
stop_sim
[ "$sim_rc" -eq 0 ] || fail "qoxsim's checks failed ($sim_rc)"
echo "fwfleet.exe status under wine: table, exit 1, status requests and login as fwpush's"
