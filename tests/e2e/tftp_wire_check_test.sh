#!/bin/sh
# The wire check itself, on small hand-written device logs: it must pass a clean transfer
# with a re-send after a tick, and catch each fault it exists for.
#   tftp_wire_check_test.sh
here=$(cd "$(dirname "$0")" && pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fails=0

start='{"event":"tftp_start","t_ms":1.000,"server":"127.0.0.1:69"}'
rx() { printf '{"event":"tftp_rx","t_ms":%s,"op":"%s","block":%s,"len":516,"from":"127.0.0.1:69","wire_ms":%s}\n' "$2" "$1" "$3" "$2"; }
ack() { printf '{"event":"tftp_tx","t_ms":%s,"what":"ACK","block":%s,"len":4,"to":"127.0.0.1:69","sent":true}\n' "$1" "$2"; }

# name | want exit | log lines (one per ';', built from the helpers above)
while IFS='|' read -r name want lines; do
  [ -z "$name" ] && continue
  { echo "$start"; echo "$lines" | tr ';' '\n' | while read -r cmd; do [ -n "$cmd" ] && eval "$cmd"; done; } >"$T/log"
  sh "$here/tftp_wire_check.sh" "$T/log" 9 >"$T/out" 2>&1
  got=$?
  if [ "$got" = "$want" ]; then echo "ok   $name"; else echo "FAIL $name: exit $got, wanted $want"; cat "$T/out"; fails=$((fails + 1)); fi
done <<'TABLE'
clean lock-step|0|rx OACK 2.0 -1;ack 2.1 0;rx DATA 2.2 1;ack 2.3 1;rx DATA 2.4 2;ack 2.5 2
lost ACK, DATA re-sent after a tick|0|rx OACK 2.0 -1;ack 2.1 0;rx DATA 2.2 1;rx DATA 12.3 1;ack 12.4 1;rx DATA 12.5 2
lost OACK, re-sent after a tick|0|rx OACK 2.0 -1;rx OACK 12.1 -1;ack 12.2 0;rx DATA 12.3 1
duplicated ACK doubles the next block|1|rx OACK 2.0 -1;ack 2.1 0;rx DATA 2.2 1;ack 2.3 1;ack 2.31 1;rx DATA 2.4 2;rx DATA 2.45 2
re-send a little short of the tick|1|rx OACK 2.0 -1;ack 2.1 0;rx DATA 2.2 1;rx DATA 10.0 1;ack 10.1 1
DATA 2 before ACK 1|1|rx OACK 2.0 -1;ack 2.1 0;rx DATA 2.2 1;rx DATA 2.3 2
DATA 1 before any ACK 0|1|rx OACK 2.0 -1;rx DATA 2.2 1
no DATA at all|1|rx OACK 2.0 -1;ack 2.1 0
TABLE
[ "$fails" -eq 0 ]
