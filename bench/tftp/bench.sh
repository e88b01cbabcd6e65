#!/bin/sh
# Times the whole 1,000,458-byte download from our server (tftp_probe: the real listener
# and transfer behind the scripted front end) and from two established servers serving
# the same file with 512-byte blocks — tftpd-hpa and atftpd — with two clients (curl's and
# atftp's), in two placements (server and client on one core; on two cores). Runs are
# interleaved (ours, tftpd-hpa, atftpd, ours, ...) so a slow spell of the machine hits all
# three alike. Prints per cell the medians, and our median as a ratio to the better of the
# two references. Then the processor time our listener uses while it waits for a request.
# Runs inside tests/netns-run (it binds ports 69, 6969 and 6970 on 127.0.0.1 only).
#   bench.sh TFTP_PROBE TFTP_SERVE UDP_PINGPONG RUNS ATFTPD
# Two of ours: "server" is the core's TFTP server alone (tftp_serve), "program" the
# program's listener thread with its waiting and upload dialogs (tftp_probe, whose
# dialogs a test front end records: a caption per block).
# ATFTPD: the atftpd binary (fetch_atftpd.sh unpacks Debian's, outside the namespace).
set -u
probe=$1 serve=$2 pingpong=$3 runs=${4:-21} atftpd=${5:-}
size=1000458
[ "${FW_IN_NETNS:-}" = "1" ] || { echo "bench.sh: run me through tests/netns-run" >&2; exit 2; }
for tool in curl atftp taskset; do
  command -v $tool >/dev/null || { echo "bench.sh: $tool missing" >&2; exit 2; }
done
tftpd=$(command -v in.tftpd || echo /usr/sbin/in.tftpd)
[ -x "$tftpd" ] || { echo "bench.sh: in.tftpd (tftpd-hpa) missing" >&2; exit 2; }

work=$(mktemp -d /tmp/bench-tftp.XXXXXX)
chmod 755 "$work"  # the reference servers drop to an unprivileged user before reading
hpa_pid= atftpd_pid= probe_pid=
cleanup() {
  for pid in $hpa_pid $atftpd_pid $probe_pid; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

[ -x "$atftpd" ] || { echo "bench.sh: no atftpd at $atftpd" >&2; exit 2; }

mkdir "$work/files"
chmod 755 "$work/files"
head -c $size /dev/urandom > "$work/files/image.bi1"
chmod 644 "$work/files/image.bi1"
printf 'timeout 120\n' > "$work/script"
now_us() { echo $(( $(date +%s%N) / 1000 )); }

# waits (bounded) until a UDP port is bound in this namespace
wait_bound() {
  n=0
  while [ $n -lt 100 ]; do
    ss -Hlun "sport = :$1" 2>/dev/null | grep -q . && return 0
    sleep 0.05; n=$((n + 1))
  done
  echo "bench.sh: nothing listens on port $1" >&2
  return 1
}

# start_references CPU: both reference servers in the foreground on that CPU.
start_references() {
  taskset -c "$1" "$tftpd" -L -s -a :6969 "$work/files" & hpa_pid=$!
  taskset -c "$1" "$atftpd" --daemon --no-fork --logfile /dev/null --port 6970 \
    --bind-address 127.0.0.1 "$work/files" & atftpd_pid=$!
  wait_bound 6969 && wait_bound 6970
}
stop_references() {
  for pid in $hpa_pid $atftpd_pid; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  hpa_pid= atftpd_pid=
}

# fetch CLIENT CPU PORT NAME OUT: one download, prints its microseconds.
fetch() {
  t0=$(now_us)
  case $1 in
    curl) taskset -c "$2" timeout 60 curl -s -o "$5" "tftp://127.0.0.1:$3/$4" ;;
    atftp) taskset -c "$2" timeout 60 atftp --get -r "$4" -l "$5" 127.0.0.1 "$3" >/dev/null 2>&1 ;;
  esac
  t1=$(now_us)
  cmp -s "$work/files/image.bi1" "$5" || { echo "bench.sh: $1 on port $3 got a different file" >&2; exit 1; }
  rm -f "$5"
  echo $((t1 - t0))
}

# ours KIND CLIENT SERVER_CPU CLIENT_CPU: a fresh server per run (each serves one
# transfer). The program's transcript goes nowhere: writing a test transcript line per
# block is no part of it. Nothing else binds UDP ports below 6969 here, so ours get 69.
ours() {
  if [ "$1" = server ]; then
    taskset -c "$3" "$serve" "$work/files/image.bi1" /image.bi1 & probe_pid=$!
  else
    taskset -c "$3" "$probe" "$work/script" push "$work/files/image.bi1" /image.bi1 127.0.0.2 \
      2> /dev/null & probe_pid=$!
  fi
  wait_bound 69 || exit 1
  # Our name has its leading "/": curl gets "tftp://host:port//image.bi1".
  us=$(fetch "$2" "$4" 69 /image.bi1 "$work/ours.out") || exit 1
  n=0
  while kill -0 $probe_pid 2>/dev/null && [ $n -lt 200 ]; do sleep 0.02; n=$((n + 1)); done
  kill $probe_pid 2>/dev/null; wait $probe_pid 2>/dev/null; probe_pid=
  echo "$us"
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "TFTP download of $size bytes, 512-byte blocks, $runs interleaved runs per server"
echo "  (server: the core alone; program: the listener thread with its dialogs)"
for placement in "0 0" "0 1"; do
  set -- $placement
  server_cpu=$1 client_cpu=$2
  start_references "$server_cpu" || exit 1
  for client in curl atftp; do
    o= p= h= a=
    i=0
    while [ $i -lt "$runs" ]; do
      i=$((i + 1))
      o="$o $(ours server $client $server_cpu $client_cpu)" || exit 1
      p="$p $(ours program $client $server_cpu $client_cpu)" || exit 1
      # curl puts the path after the host; tftpd-hpa and atftpd serve from their folder.
      h="$h $(fetch $client $client_cpu 6969 image.bi1 "$work/hpa.out")" || exit 1
      a="$a $(fetch $client $client_cpu 6970 image.bi1 "$work/atftpd.out")" || exit 1
    done
    mo=$(median $o) mp=$(median $p) mh=$(median $h) ma=$(median $a)
    awk -v o="$mo" -v p="$mp" -v h="$mh" -v a="$ma" -v c="$client" -v s="$server_cpu" -v k="$client_cpu" 'BEGIN {
      best = h < a ? h : a
      name = h < a ? "tftpd-hpa" : "atftpd"
      place = (s == k) ? "same core" : "two cores"
      printf "  %-5s %-9s server %6.1f ms  program %6.1f ms  tftpd-hpa %6.1f ms  atftpd %6.1f ms\n",
             c, place, o / 1000, p / 1000, h / 1000, a / 1000
      printf "  %-15s ratio to the best (%s): server %.2f, program %.2f\n", "", name, o / best, p / best
    }'
  done
  stop_references
done
rtt=$(taskset -c 0 "$pingpong" 5000)
awk -v r="$rtt" 'BEGIN { printf "  loopback floor %.1f ms (1956 x %.2f us median 516-byte round trip, one core)\n", 1956 * r / 1000, r }'

# The listener waiting for a request that never comes: processor time per second of wall
# time, from the kernel's accounting of the probe process (all its threads).
taskset -c 0 "$probe" "$work/script" push "$work/files/image.bi1" /never.bi1 127.0.0.2 \
  2> /dev/null & probe_pid=$!
wait_bound 69 || exit 1
sleep 1
ticks() { awk '{ print $14 + $15 }' "/proc/$probe_pid/stat"; }
hz=$(getconf CLK_TCK)
c0=$(ticks) t0=$(now_us)
sleep 5
c1=$(ticks) t1=$(now_us)
kill $probe_pid 2>/dev/null; wait $probe_pid 2>/dev/null; probe_pid=
awk -v c=$((c1 - c0)) -v hz="$hz" -v us=$((t1 - t0)) 'BEGIN {
  printf "  waiting for the request: %.2f %% of a core (%d ticks of 1/%d s in %.1f s)\n",
         100 * (c / hz) / (us / 1e6), c, hz, us / 1e6
}'
