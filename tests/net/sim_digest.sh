#!/bin/sh
# qoxsim's Digest check against a real client (curl --digest, the RFC 2617 form) and a
# table of hand-computed Authorization lines in the programs' form (uri="", algorithm in
# quotes, qop unquoted, nc of nine hex digits), accepted and refused as they should be.
# Usage: sim_digest.sh QOXSIM
QOXSIM=$1
. "$(dirname "$0")/sim_lib.sh"
work_dir T
N=abc123nonce

start_sim "$T/a.log" --address 127.0.0.2 --run-for 120 --digest-user admin --digest-password pw \
  --realm QOX --nonce $N --qop auth --algorithm MD5 --opaque op1
A=$SIM_PID
start_sim "$T/b.log" --address 127.0.0.3 --run-for 120 --digest-user admin --digest-password pw \
  --realm QOX --nonce $N --qop none --algorithm none --require-good-digest
B=$SIM_PID
start_sim "$T/c.log" --address 127.0.0.4 --run-for 120 --digest-user admin --digest-password pw \
  --realm QOX --nonce $N --qop auth-int --algorithm MD5-sess
C=$SIM_PID
start_sim "$T/d.log" --address 127.0.0.5 --run-for 120 --digest-user admin --digest-password pw \
  --realm QOX --nonce $N --qop auth,auth-int --algorithm md5-Sess
D=$SIM_PID
start_sim "$T/e.log" --address 127.0.0.6 --run-for 120 --digest-user admin --digest-password pw \
  --realm QOX --nonce $N --require-good-digest
E=$SIM_PID
start_sim "$T/f.log" --address 127.0.0.7 --run-for 120 --digest-user admin --digest-password pw \
  --realm QOX --nonce $N --qop none --algorithm none

# status HOST [curl args...]: HTTP status of GET /admin/advanced; headers land in $T/h.
status() {
  h=$1; shift
  curl -s -m 20 -o "$T/body" -D "$T/h" -w '%{http_code}' "$@" "http://$h/admin/advanced"
}

# prog_line USER PASS NONCE URI ALG QOP NC CNONCE OPAQUE [URI_FOR_HASH] [RESP_CASE]
# The programs' Authorization line, computed here from RFC 2617 (plain MD5 H(A1)).
prog_line() {
  user=$1 pass=$2 nonce=$3 uri=$4 alg=$5 qop=$6 nc=$7 cn=$8 op=$9
  shift 9
  huri=${1-$uri}
  ha1=$(md5 "$user:QOX:$pass")
  ha2=$(md5 "GET:$huri")
  if [ "$qop" = auth-int ]; then ha2=$(md5 "GET:$huri:$(md5 '')"); fi
  if [ -n "$qop" ]; then resp=$(md5 "$ha1:$nonce:$nc:$cn:$qop:$ha2"); else resp=$(md5 "$ha1:$nonce:$ha2"); fi
  [ "${2-}" = upper ] && resp=$(echo "$resp" | tr a-f A-F)
  line="Authorization: Digest username=\"$user\",realm=\"QOX\",nonce=\"$nonce\",uri=\"$uri\",algorithm=\"$alg\",response=\"$resp\""
  [ -n "$op" ] && line="$line,opaque=\"$op\""
  [ -n "$qop" ] && line="$line,qop=$qop,nc=$nc,cnonce=\"$cn\""
  printf '%s' "$line"
}

# --- real client, standard form
check "curl --digest, qop auth, MD5" 200 "$(status 127.0.0.2 --digest -u admin:pw)"
grep -q 'Product Name:' "$T/body" && ok "page after login holds the labels" || bad "page after login lacks labels"
check "curl --digest, wrong password" 401 "$(status 127.0.0.2 --digest -u admin:nope)"
check "curl --digest, no qop, no algorithm" 200 "$(status 127.0.0.3 --digest -u admin:pw)"
check "curl --digest, MD5-sess (hex inner), qop list" 200 "$(status 127.0.0.5 --digest -u admin:pw)"
check "curl --digest, plain host E" 200 "$(status 127.0.0.6 --digest -u admin:pw)"
check "no credentials: challenge" 401 "$(status 127.0.0.2)"
grep -q "WWW-Authenticate: Digest realm=\"QOX\", nonce=\"$N\", algorithm=\"MD5\", qop=\"auth\", opaque=\"op1\"" "$T/h" \
  && ok "challenge carries quoted algorithm and qop" || bad "challenge line: $(grep -i www-auth "$T/h")"

# --- programs' form, table: name | expected status | header
good=$(prog_line admin pw $N "" MD5 auth 000000001 1a2b op1)
while IFS='|' read -r name want hdr; do
  [ -z "$name" ] && continue
  check "programs' form: $name" "$want" "$(status 127.0.0.2 -H "$hdr")"
  if [ "$want" = 401 ]; then
    grep -q "nonce=\"$N\"" "$T/h" && ok "  refusal repeats the nonce" || bad "  refusal changed the nonce"
  fi
done <<TABLE
nc 1, uri empty|200|$good
nc 2, same nonce|200|$(prog_line admin pw $N "" MD5 auth 000000002 1a2b op1)
uri = request target, hashed with it|200|$(prog_line admin pw $N /admin/advanced MD5 auth 000000003 77 op1)
wrong password|401|$(prog_line admin pw2 $N "" MD5 auth 000000004 1a2b op1)
wrong user|401|$(prog_line root pw $N "" MD5 auth 000000004 1a2b op1)
nc as decimal 4|401|$(prog_line admin pw $N "" MD5 auth 4 1a2b op1)
nc of seven digits|401|$(prog_line admin pw $N "" MD5 auth 0000004 1a2b op1)
nc in upper-case hex|401|$(prog_line admin pw $N "" MD5 auth 00000000A 1a2b op1)
uri empty in the line, hashed with the path|401|$(prog_line admin pw $N "" MD5 auth 000000005 1a2b op1 /admin/advanced)
uri of another page|401|$(prog_line admin pw $N /admin/other MD5 auth 000000005 1a2b op1)
response in upper case|401|$(prog_line admin pw $N "" MD5 auth 000000005 1a2b op1 "" upper)
opaque missing|401|$(prog_line admin pw $N "" MD5 auth 000000005 1a2b "")
qop missing where auth was offered|401|$(prog_line admin pw $N "" MD5 "" "" "" op1)
TABLE

# Unknown nonce: the refusal brings the current nonce and stale=TRUE.
check "programs' form: unknown nonce" 401 "$(status 127.0.0.2 -H "$(prog_line admin pw other1 "" MD5 auth 000000001 1a2b op1)")"
grep -q "nonce=\"$N\".*stale=TRUE" "$T/h" && ok "  stale challenge with the current nonce" || bad "  no stale challenge"

# No qop offered: no nc/cnonce, response over H(A1):nonce:H(A2); algorithm="" as the programs send it.
check "no qop: programs' form" 200 "$(status 127.0.0.3 -H "$(prog_line admin pw $N "" "" "" "" "" "")")"
check "no qop offered but qop sent" 401 "$(status 127.0.0.7 -H "$(prog_line admin pw $N "" "" auth 000000001 9 "")")"

# MD5-sess with qop auth-int: both readings of the session H(A1), the programs' raw one.
sess_line() {  # sess_line INNER(raw|hex) QOP NC
  base="admin:QOX:pw"
  if [ "$1" = raw ]; then
    ha1=$({ printf '%s' "$base" | openssl md5 -binary; printf ':%s:%s' "$N" c0ffee; } | md5sum | cut -d' ' -f1)
  else
    ha1=$(md5 "$(md5 "$base"):$N:c0ffee")
  fi
  if [ "$2" = auth-int ]; then ha2=$(md5 "GET::$(md5 '')"); else ha2=$(md5 "GET:"); fi
  resp=$(md5 "$ha1:$N:$3:c0ffee:$2:$ha2")
  printf 'Authorization: Digest username="admin",realm="QOX",nonce="%s",uri="",algorithm="%s",response="%s",qop=%s,nc=%s,cnonce="c0ffee"' \
    "$N" "$4" "$resp" "$2" "$3"
}
check "MD5-sess raw inner, auth-int" 200 "$(status 127.0.0.4 -H "$(sess_line raw auth-int 000000001 MD5-sess)")"
check "MD5-sess hex inner, auth-int" 200 "$(status 127.0.0.4 -H "$(sess_line hex auth-int 000000002 MD5-sess)")"
check "MD5-sess, A2 without the body hash" 401 "$(status 127.0.0.4 -H "$(sess_line raw auth 000000003 MD5-sess)")"
check "offered list sent back whole (qop=auth,auth-int)" 200 "$(status 127.0.0.5 -H "$(sess_line raw auth,auth-int 000000001 md5-Sess)")"

# The log has every nc with its verdict.
grep '"event":"digest"' "$T/a.log" | grep -q '"nc":"000000001".*"nc_digits":9.*"verified":true' \
  && ok "log: nc 000000001 verified" || bad "log lacks the verified nc 000000001"
grep '"event":"digest"' "$T/a.log" | grep -q '"nc":"0000004".*"verified":false' \
  && ok "log: nc 0000004 refused" || bad "log lacks the refused nc 0000004"

# Per-challenge nonces, a nonce good for two requests, nc that must grow.
start_sim "$T/h.log" --address 127.0.0.8 --run-for 120 --digest-user admin --digest-password pw \
  --realm QOX --nonce-per-challenge --nonce-max-uses 2 --nc-increasing
nonce_of() { sed -n 's/^WWW-Authenticate:.* nonce="\([^"]*\)".*/\1/p' "$T/h" | head -n 1; }
status 127.0.0.8 >/dev/null; n1=$(nonce_of)
status 127.0.0.8 >/dev/null; n2=$(nonce_of)
[ -n "$n1" ] && [ "$n1" != "$n2" ] && ok "each bare request gets a new nonce" || bad "nonces '$n1' '$n2'"
while IFS='|' read -r name want nonce nc; do
  [ -z "$name" ] && continue
  check "per-challenge: $name" "$want" "$(status 127.0.0.8 -H "$(prog_line admin pw "$nonce" "" MD5 auth "$nc" 5 "")")"
done <<TABLE
nc 1 under the latest nonce|200|$n2|000000001
nc 1 again (replay)|401|$n2|000000001
nc 2|200|$n2|000000002
nc 3: the nonce is used up|401|$n2|000000003
the earlier nonce|401|$n1|000000004
TABLE
grep -q 'stale=TRUE' "$T/h" && ok "  used-up nonce: stale challenge" || bad "  no stale challenge"
n3=$(nonce_of)
[ -n "$n3" ] && [ "$n3" != "$n2" ] && ok "  with a new nonce" || bad "  nonce after use-up: '$n3'"
check "per-challenge: nc 1 under the new nonce" 200 "$(status 127.0.0.8 -H "$(prog_line admin pw "$n3" "" MD5 auth 000000001 5 "")")"

# The programs' exact request: 53 bytes for the status page, nothing but the Host line.
start_sim "$T/s.log" --address 127.0.0.9 --run-for 120 --strict-requests
S=$SIM_PID
check "strict form: exact request" 200 "$(status 127.0.0.9 -H 'Host: 192.168.2.110' -H 'User-Agent:' -H 'Accept:')"
grep -q '"event":"http_request".*"len":53,"bytes":"GET /admin/advanced HTTP/1.1\\r\\nHost: 192.168.2.110\\r\\n\\r\\n"' "$T/s.log" \
  && ok "  logged with its 53 exact bytes" || bad "  request bytes not logged as sent"
stop_sim $S; check "  exit status 0" 0 $RC
start_sim "$T/s2.log" --address 127.0.0.9 --run-for 120 --strict-requests
S=$SIM_PID
status 127.0.0.9 >/dev/null
grep -q '"check":"http_form"' "$T/s2.log" && ok "strict form: curl's extra header lines are a failed check" || bad "  no http_form failure"
stop_sim $S; check "  exit status 1" 1 $RC

# Exit status: B saw only good digests; E gets a bad one and must report it.
check "E: wrong password" 401 "$(status 127.0.0.6 -H "$(prog_line admin bad $N "" MD5 auth 000000001 1 "")")"
stop_sim $B; check "exit status, only good digests (--require-good-digest)" 0 $RC
stop_sim $E; check "exit status, a bad digest under --require-good-digest" 1 $RC
stop_sim $A; check "exit status without --require-good-digest" 0 $RC
finish
