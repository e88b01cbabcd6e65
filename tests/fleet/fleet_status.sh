#!/bin/sh
# fwfleet status: three devices, one behind a Digest login, one where nothing answers:
# the table and the JSON (one object per device), exit 1; the credentials from a file and
# from the environment, a wrong password reported as refused; a --from list; the first
# request each device sees is the dialog program's 53-byte status request; usage errors
# exit 2 before anything is sent.
#   fleet_status.sh FWFLEET QOXSIM IMAGE
. "$(dirname "$0")/../net/sim_lib.sh"
. "$(dirname "$0")/fleet_lib.sh"

start_sim "$T/process.log" --devices 2 --log-dir "$T" --run-for 100 --strict-requests \
  --device 2 '--digest-user admin --digest-password s3cret --product QOX-740 --software 5.2.13(GW002)'
printf 's3cret\n' > "$T/pw"
printf 'wrong\n' > "$T/wrong"

# --- the table ------------------------------------------------------------------------
fleet status 127.0.0.2 127.0.0.3 127.0.0.4 --password-file "$T/pw"
check "status of three, one silent: exit status" 1 "$RC"
has "$T/out" '^ADDRESS +PRODUCT +MAC +SERIAL +SOFTWARE +HARDWARE +NEWER IMAGE$' "table header"
has "$T/out" '^127\.0\.0\.2 +QOX-5102 +000E081A2B3C +QX0000123456 +5\.2\.5\(GW001\) +1\.0\.1 +yes$' "127.0.0.2's row: identity, older version"
has "$T/out" '^127\.0\.0\.3 +QOX-740 +000E081A2B3D +QX0000123002 +5\.2\.13\(GW002\) +1\.0\.1 +no$' "127.0.0.3's row through the login: same version"
has "$T/out" '^127\.0\.0\.4 +Upgrade Failed: No Response From QOX$' "127.0.0.4: the dialog program's message"
check "one row per device" 4 "$(wc -l < "$T/out")"

# --- the JSON, password from the environment --------------------------------------------
FWFLEET_PASSWORD=s3cret "$FWFLEET" status --json 127.0.0.2 127.0.0.3 127.0.0.4 >"$T/out" 2>"$T/err" </dev/null
check "status --json: exit status" 1 "$?"
check "status --json: one line per device" 3 "$(wc -l < "$T/out")"
has "$T/out" '^\{"address":"127\.0\.0\.2","answered":true,"product":"QOX-5102","mac":"000E081A2B3C","serial":"QX0000123456","software":"5\.2\.5\(GW001\)","hardware":"1\.0\.1","image_version":"'"$IMAGE_VERSION_RE"'","image_newer":true,"message":""\}$' "JSON of 127.0.0.2"
has "$T/out" '^\{"address":"127\.0\.0\.3","answered":true,"product":"QOX-740",.*"image_newer":false,"message":""\}$' "JSON of 127.0.0.3 (login from FWFLEET_PASSWORD)"
has "$T/out" '^\{"address":"127\.0\.0\.4","answered":false,"image_version":"[^"]*","image_newer":null,"message":"Upgrade Failed: No Response From QOX"\}$' "JSON of 127.0.0.4"
if command -v python3 >/dev/null; then
  python3 -c 'import json,sys; [json.loads(l) for l in open(sys.argv[1])]' "$T/out" && ok "every line parses as JSON" || bad "a line is no JSON"
fi

# --- what the devices saw -------------------------------------------------------------
for a in 127.0.0.2 127.0.0.3; do
  grep '"event":"http_request"' "$T/$a.log" | head -n 1 | grep -q '"len":53,"bytes":"GET /admin/advanced HTTP/1.1\\r\\nHost: 192.168.2.110\\r\\n\\r\\n"' &&
    ok "$a: the first request is the 53-byte status request" || bad "$a: first request $(grep '"http_request"' "$T/$a.log" | head -n 1)"
done
has "$T/127.0.0.3.log" '"event":"digest".*"nc":"000000001".*"verified":true' "127.0.0.3: the login verified, nc 1 under the nonce"
hasnt "$T/127.0.0.3.log" '"event":"digest".*"verified":false' "127.0.0.3: no login failed"
hasnt "$T/127.0.0.2.log" '"event":"digest"' "127.0.0.2 was never sent credentials"

# --- wrong password, no password, a list file ----------------------------------------
fleet status 127.0.0.3 --password-file "$T/wrong"
check "wrong password: exit status" 1 "$RC"
has "$T/out" '^127\.0\.0\.3 +Upgrade Failed: credentials refused$' "wrong password: reported as refused"
fleet status 127.0.0.3
has "$T/out" '^127\.0\.0\.3 +Upgrade Failed: password needed' "no password to give, no terminal to ask on"
printf '# office\n127.0.0.2   # desk\n\n 127.0.0.3\n' > "$T/list"
fleet status --from "$T/list" --password-file "$T/pw"
check "--from list: exit status" 0 "$RC"
check "--from list: header and two rows" 3 "$(wc -l < "$T/out")"

stop_sim $SIM_PID
check "qoxsim: every request well-formed, every login good" 0 "$RC"

# --- usage errors: exit 2, nothing sent ------------------------------------------------
printf '127.0.0.2\ndesk\n' > "$T/bad"
while IFS='|' read -r name args text; do
  [ -z "$name" ] && continue
  # shellcheck disable=SC2086
  fleet $args
  check "usage: $name: exit status" 2 "$RC"
  grep -q -- "$text" "$T/err" && ok "usage: $name: says $text" || bad "usage: $name: $(cat "$T/err")"
done <<TABLE
no command||no command given
a bad address|status 127.0.0.2 300.1.1.1|Invalid IP Address: '300.1.1.1'
a password on the command line|upgrade 127.0.0.2 --password x|never taken from the command line
a list file that is missing|status --from $T/none|cannot be read
a bad address in the list|status --from $T/bad|Invalid IP Address: 'desk'
an image that is no image|upgrade 127.0.0.2 --image $T/list|not a firmware image
TABLE
finish
