// A stand-in for a device in recovery mode that misbehaves on purpose, for the e2e tests
// of fwrescue's locate step. It listens on the group 234.4.8.10, port 4810, and for
// every request it receives:
//   - logs one line "request N len=L kind=K magic=XXXX serial=S" to the log file;
//   - with --junk, sends datagrams that are not replies: a 160-byte one to the group's
//     port 4811 (like a request looped back by the group) and 99- and 101-byte ones to
//     the sender;
//   - on request number --answer-on (1-based; 0 = never) sends, after the junk, a real
//     100-byte reply: serial --serial, product "QOX-PEER", MAC 00 0E 08 1A 2B 3C,
//     software "9.8.7(PEER)", hardware "6.5", address --reply-address.
// With --hold-port P it does none of that and only keeps UDP port P (on the wildcard
// address, no address reuse) taken.
// Writes "ready" to the log once it listens. Ends on SIGTERM or after --run-for seconds.
// Test tool only: it sends nothing outside 127.0.0.0/8 and the test group.
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static volatile sig_atomic_t g_stop = 0;
static void on_term(int) { g_stop = 1; }

static sockaddr_in make(const char* dotted, uint16_t port) {
  sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = inet_addr(dotted);
  a.sin_port = htons(port);
  return a;
}

static bool allowed(const sockaddr_in& to) {
  uint32_t a = ntohl(to.sin_addr.s_addr);
  return (a >> 24) == 127 || a == 0xEA04080Au;  // loopback or 234.4.8.10
}

static void send_to(int fd, const unsigned char* data, size_t n, const sockaddr_in& to) {
  if (!allowed(to)) return;
  sendto(fd, data, n, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

int main(int argc, char** argv) {
  const char* log_path = nullptr;
  bool junk = false;
  int answer_on = 0;
  const char* serial = "QX0000123456";
  const char* reply_address = "127.0.0.3";
  int run_for = 60;
  int hold_port = 0;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--junk")) junk = true;
    else if (i + 1 < argc && !strcmp(argv[i], "--log")) log_path = argv[++i];
    else if (i + 1 < argc && !strcmp(argv[i], "--answer-on")) answer_on = atoi(argv[++i]);
    else if (i + 1 < argc && !strcmp(argv[i], "--serial")) serial = argv[++i];
    else if (i + 1 < argc && !strcmp(argv[i], "--reply-address")) reply_address = argv[++i];
    else if (i + 1 < argc && !strcmp(argv[i], "--run-for")) run_for = atoi(argv[++i]);
    else if (i + 1 < argc && !strcmp(argv[i], "--hold-port")) hold_port = atoi(argv[++i]);
    else {
      fprintf(stderr, "recovery_peer: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  FILE* log = log_path ? fopen(log_path, "w") : stdout;
  if (!log) return 2;
  signal(SIGTERM, on_term);

  time_t end = time(nullptr) + run_for;
  if (hold_port != 0) {
    int held = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at = make("0.0.0.0", (uint16_t)hold_port);
    if (bind(held, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
      fprintf(log, "bind failed %d\n", errno);
      return 1;
    }
    fprintf(log, "ready\n");
    fflush(log);
    while (!g_stop && time(nullptr) < end) usleep(50000);
    close(held);
    return 0;
  }

  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local = make("0.0.0.0", 4810);
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    fprintf(log, "bind failed %d\n", errno);
    return 1;
  }
  ip_mreq m;
  m.imr_multiaddr.s_addr = inet_addr("234.4.8.10");
  m.imr_interface.s_addr = inet_addr("127.0.0.1");
  if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) != 0) {
    fprintf(log, "join failed %d\n", errno);
    return 1;
  }
  fprintf(log, "ready\n");
  fflush(log);

  unsigned char reply[100];
  memset(reply, 0, sizeof reply);
  memcpy(reply, "QOXREPLY", 8);
  strncpy(reinterpret_cast<char*>(reply) + 8, serial, 19);
  memcpy(reply + 28, "QOX-PEER", 8);
  const unsigned char mac[6] = {0x00, 0x0E, 0x08, 0x1A, 0x2B, 0x3C};
  memcpy(reply + 48, mac, 6);
  memcpy(reply + 54, "9.8.7(PEER)", 11);
  memcpy(reply + 74, "6.5", 3);
  uint32_t address = inet_addr(reply_address);  // already network order
  memcpy(reply + 94, &address, 4);

  int count = 0;
  while (!g_stop && time(nullptr) < end) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    unsigned char buf[512];
    sockaddr_in from;
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n <= 0) continue;
    count++;
    char serial_seen[21] = {0};
    if (n >= 28) memcpy(serial_seen, buf + 8, 20);
    fprintf(log, "request %d len=%d kind=%d magic=%.4s serial=%s\n", count, (int)n,
            n > 0 ? buf[0] : -1, n >= 8 ? reinterpret_cast<char*>(buf) + 4 : "", serial_seen);
    fflush(log);
    if (junk) {
      unsigned char j[160];
      memset(j, 0x6A, sizeof j);
      memcpy(j, "JUNK", 4);
      send_to(fd, j, 160, make("234.4.8.10", 4811));
      send_to(fd, j, 99, from);
      send_to(fd, j, 101, from);
    }
    if (count == answer_on) {
      // Let the junk land first, so the program meets it before the reply.
      usleep(20000);
      send_to(fd, reply, sizeof reply, from);
      fprintf(log, "answered %d\n", count);
      fflush(log);
    }
  }
  close(fd);
  return 0;
}
