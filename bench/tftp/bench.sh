#!/bin/sh
# Times the whole 1,000,458-byte download with curl from our server (tftp_probe, the real
# listener and session) and from tftpd-hpa serving the same file with 512-byte blocks,
# alternating, several runs each, and prints the medians, their ratio and the loopback
# floor (1,956 round trips x the median 516-byte UDP round trip).
# Runs inside tests/netns-run (it binds ports 69 and 6969 on 127.0.0.1 only).
#   bench.sh TFTP_PROBE UDP_PINGPONG [RUNS] [CPUS]
# CPUS is the taskset list for server and client alike (default 0: both on one core).
set -u
probe=$1 pingpong=$2 runs=${3:-7} cpus=${4:-0}
size=1000458
[ "${FW_IN_NETNS:-}" = "1" ] || { echo "bench.sh: run me through tests/netns-run" >&2; exit 2; }
command -v curl >/dev/null || { echo "bench.sh: curl missing" >&2; exit 2; }
tftpd=$(command -v in.tftpd || echo /usr/sbin/in.tftpd)
[ -x "$tftpd" ] || { echo "bench.sh: in.tftpd (tftpd-hpa) missing" >&2; exit 2; }

work=$(mktemp -d /tmp/bench-tftp.XXXXXX)
chmod 755 "$work"  # tftpd-hpa drops to an unprivileged user before reading
ref_pid=
cleanup() {
  [ -n "$ref_pid" ] && kill "$ref_pid" 2>/dev/null && wait "$ref_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

head -c $size /dev/urandom > "$work/image.bi1"
chmod 644 "$work/image.bi1"
printf 'timeout 120\n' > "$work/script"
now_us() { echo $(( $(date +%s%N) / 1000 )); }

# The reference: tftpd-hpa in the foreground, stopped by its pid at the end.
taskset -c "$cpus" "$tftpd" -L -s -a :6969 "$work" & ref_pid=$!
sleep 0.5

ours=
theirs=
i=0
while [ $i -lt "$runs" ]; do
  i=$((i + 1))
  # Ours: a fresh probe per run (it serves one transfer and ends); only curl is timed.
  taskset -c "$cpus" "$probe" "$work/script" push "$work/image.bi1" /image.bi1 127.0.0.2 \
    2> "$work/probe.log" & probe_pid=$!
  n=0
  while ! grep -q '"port ' "$work/probe.log" 2>/dev/null && [ $n -lt 200 ]; do
    sleep 0.05; n=$((n + 1))
  done
  port=$(sed -n 's/.*"port \([0-9]*\)".*/\1/p' "$work/probe.log" | head -1)
  t0=$(now_us)
  taskset -c "$cpus" timeout 60 curl -s -o "$work/ours.out" "tftp://127.0.0.1:$port//image.bi1"
  t1=$(now_us)
  n=0
  while kill -0 $probe_pid 2>/dev/null && [ $n -lt 200 ]; do sleep 0.05; n=$((n + 1)); done
  kill $probe_pid 2>/dev/null; wait $probe_pid 2>/dev/null
  cmp -s "$work/image.bi1" "$work/ours.out" || { echo "bench.sh: our server delivered a different file" >&2; exit 1; }
  ours="$ours $((t1 - t0))"

  t0=$(now_us)
  taskset -c "$cpus" timeout 60 curl -s -o "$work/theirs.out" "tftp://127.0.0.1:6969/image.bi1"
  t1=$(now_us)
  cmp -s "$work/image.bi1" "$work/theirs.out" || { echo "bench.sh: tftpd-hpa delivered a different file" >&2; exit 1; }
  theirs="$theirs $((t1 - t0))"
done

median() { printf '%s\n' $@ | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
m_ours=$(median $ours)
m_theirs=$(median $theirs)
rtt=$(taskset -c "$cpus" "$pingpong" 5000)
awk -v o="$m_ours" -v t="$m_theirs" -v r="$rtt" -v runs="$runs" -v cpus="$cpus" -v ours="$ours" -v theirs="$theirs" 'BEGIN {
  printf "TFTP download of 1000458 bytes with curl, %d runs each, taskset -c %s\n", runs, cpus
  printf "  ours (us):      %s\n  tftpd-hpa (us): %s\n", ours, theirs
  printf "  median ours      %8.1f ms\n", o / 1000
  printf "  median tftpd-hpa %8.1f ms\n", t / 1000
  printf "  ratio ours/tftpd-hpa %.2f\n", o / t
  printf "  loopback floor   %8.1f ms (1956 x %.2f us median 516-byte round trip)\n", 1956 * r / 1000, r
}'
