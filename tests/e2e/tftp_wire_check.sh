#!/bin/sh
# Reads qoxsim's log of one or more transfers and checks what the server put on the wire:
#   tftp_wire_check.sh LOG MIN_GAP_MS
# - lock-step: DATA k+1 first reaches the device after the device sent ACK k (DATA 1
#   after ACK 0);
# - no copy without cause: a second (third, ...) copy of an OACK or DATA block reaches the
#   device at least MIN_GAP_MS after the copy before it, i.e. it is a re-send after a silent
#   tick, never an answer to a duplicated or late ACK (such an answer follows the ACK at
#   once, well inside a tick).
# Times are the kernel's receive times ("wire_ms") and, for ACKs, the moment before
# sending, so a device that reads late does not move them. A log without any DATA fails
# too: nothing was checked. Prints a summary; exit 0 when every rule held.
log=$1
min_gap=$2
[ -r "$log" ] || { echo "wire check: cannot read $log" >&2; exit 2; }
awk -v min_gap="$min_gap" '
function field(line, key,    at, rest, end) {
  at = index(line, "\"" key "\":")
  if (at == 0) return ""
  rest = substr(line, at + length(key) + 3)
  if (substr(rest, 1, 1) == "\"") {
    rest = substr(rest, 2)
    return substr(rest, 1, index(rest, "\"") - 1)
  }
  end = match(rest, /[,}]/)
  return substr(rest, 1, end - 1)
}
function bad(text) {
  violations++
  if (violations <= 20) print "wire check: transfer " transfer ": " text
}
/"event":"tftp_start"/ {
  transfer++
  split("", acked); split("", last_seen)
  next
}
/"event":"tftp_tx"/ {
  if (field($0, "what") == "ACK" && field($0, "sent") == "true") {
    b = field($0, "block")
    if (!(b in acked)) acked[b] = field($0, "t_ms") + 0
    acks++
  }
  next
}
/"event":"tftp_fault"/ {
  f = field($0, "fault")
  faults[f]++
  next
}
/"event":"tftp_rx"/ {
  op = field($0, "op")
  if (op != "DATA" && op != "OACK") next
  wire = field($0, "wire_ms")
  if (wire == "") { bad("tftp_rx without wire_ms (qoxsim too old?)"); next }
  wire += 0
  b = (op == "OACK") ? 0 : field($0, "block") + 0
  key = op " " b
  if (op == "DATA") data++
  if (key in last_seen) {
    repeats++
    gap = wire - last_seen[key]
    if (gap < min_gap) bad(sprintf("%s again %.3f ms after the copy before it (at %.3f ms; a re-send needs %s ms of silence)", key, gap, wire, min_gap))
    if (smallest == "" || gap < smallest) smallest = gap
  } else if (op == "DATA") {
    prev = b - 1
    # The ACK is logged the moment before it left; its answer cannot reach us earlier.
    # 0.05 ms allows for reading two clocks (the receive stamp is wall-clock time); a
    # server that does not wait for the ACK sends far earlier than that.
    if (!(prev in acked)) bad(sprintf("DATA %d at %.3f ms before the device sent ACK %d at all", b, wire, prev))
    else if (acked[prev] > wire + 0.05) bad(sprintf("DATA %d at %.3f ms before the device sent ACK %d (at %.3f ms)", b, wire, prev, acked[prev]))
  }
  last_seen[key] = wire
  next
}
END {
  if (data == 0) { print "wire check: no DATA block in " FILENAME; exit 1 }
  printf "wire check: %d transfer(s), %d DATA/OACK received, %d repeated (smallest gap %s ms), %d ACKs sent; faults:", transfer, data, repeats, smallest == "" ? "-" : sprintf("%.3f", smallest), acks
  for (f in faults) printf " %s=%d", f, faults[f]
  printf "; %d violation(s)\n", violations
  exit violations > 0
}' "$log"
