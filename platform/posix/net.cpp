// BSD sockets behind platform/net.h. Host order everywhere above this file; the byte
// order changes only in make_sockaddr / split_sockaddr.
#include "../net.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <stddef.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "../clock.h"
#include "net_poll.h"
#include "net_rights.h"

// platform/sockaddr.cpp writes the address byte by byte in this layout.
static_assert(sizeof(sockaddr_in) <= sizeof(SockAddr), "SockAddr must hold a sockaddr_in");
static_assert(AF_INET == 2 && offsetof(sockaddr_in, sin_port) == 2 &&
                  offsetof(sockaddr_in, sin_addr) == 4 && sizeof(sockaddr_in::sin_family) == 2,
              "sockaddr_in is laid out as platform/sockaddr.cpp writes it");

static const sockaddr* as_sa(const SockAddr* a) { return reinterpret_cast<const sockaddr*>(a->raw); }

int net_startup(int, int) { return 0; }

static net_socket make_socket(int type) {
  int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  return fd < 0 ? NET_NO_SOCKET : (net_socket)fd;
}

net_socket net_tcp_socket(void) { return make_socket(SOCK_STREAM); }
net_socket net_udp_socket(void) { return make_socket(SOCK_DGRAM); }

// Set once a bind was refused for lack of rights, read when the process ends.
static int g_bind_refused = 0;

int net_bind(net_socket s, const SockAddr* local) {
  if (bind((int)s, as_sa(local), sizeof(sockaddr_in)) == 0) return 0;
  // Ports below 1024 need root or cap_net_bind_service on Linux.
  if (errno == EACCES || errno == EPERM) __atomic_store_n(&g_bind_refused, 1, __ATOMIC_RELAXED);
  return -1;
}

bool net_bind_was_refused(void) { return __atomic_load_n(&g_bind_refused, __ATOMIC_RELAXED) != 0; }

int net_connect(net_socket s, const SockAddr* remote) {
  if (connect((int)s, as_sa(remote), sizeof(sockaddr_in)) == 0) return 0;
  if (errno != EINTR) return -1;
  // An interrupted connect goes on in the background; wait for its outcome.
  pollfd p = {(int)s, POLLOUT, 0};
  while (poll(&p, 1, -1) < 0) {
    if (errno != EINTR) return -1;
  }
  int err = 0;
  socklen_t len = sizeof err;
  if (getsockopt((int)s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return -1;
  if (err != 0) {
    errno = err;
    return -1;
  }
  return 0;
}

int net_send(net_socket s, const void* data, int length) {
  // MSG_NOSIGNAL: a peer that went away must give an error, not kill the process.
  ssize_t n;
  do {
    n = send((int)s, data, (size_t)length, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : (int)n;
}

int net_recv(net_socket s, void* buffer, int capacity) {
  ssize_t n;
  do {
    n = recv((int)s, buffer, (size_t)capacity, 0);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : (int)n;
}

int net_sendto(net_socket s, const void* data, int length, const SockAddr* to) {
  ssize_t n;
  do {
    n = sendto((int)s, data, (size_t)length, MSG_NOSIGNAL, as_sa(to), sizeof(sockaddr_in));
  } while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : (int)n;
}

int net_recvfrom(net_socket s, void* buffer, int capacity, SockAddr* from) {
  sockaddr_in a;
  memset(&a, 0, sizeof a);
  socklen_t len = sizeof a;
  ssize_t n;
  do {
    n = recvfrom((int)s, buffer, (size_t)capacity, 0, reinterpret_cast<sockaddr*>(&a), &len);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return -1;
  if (from) {
    memset(from->raw, 0, sizeof from->raw);
    memcpy(from->raw, &a, sizeof a);
  }
  return (int)n;
}

int net_set_nonblocking(net_socket s) {
  int flags = fcntl((int)s, F_GETFL, 0);
  if (flags < 0) return -1;
  return fcntl((int)s, F_SETFL, flags | O_NONBLOCK) == 0 ? 0 : -1;
}

int net_join_group(net_socket s, uint32_t group, uint32_t interface_address) {
  ip_mreq m;
  memset(&m, 0, sizeof m);
  m.imr_multiaddr.s_addr = htonl(group);
  m.imr_interface.s_addr = htonl(interface_address);
  return setsockopt((int)s, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) == 0 ? 0 : -1;
}

// The wait is shortened by a fast test clock, but never below a short real wait, so a
// fast clock still yields the processor. A signal (the terminal's resize signal in the
// tty program) ends ppoll early; the wait goes on for what is left of it, not for the
// whole time again, or a stream of signals would hold the caller for ever.
int net_poll_for(pollfd* fds, int count, int ms) {
  enum { SHORTEST_NS = 50000 };
  timespec t;
  timespec* limit = nullptr;
  if (ms >= 0) {
    unsigned speed = clock_speed();
    if (speed == 0) speed = 1;
    unsigned long long ns = (unsigned long long)ms * 1000000ull / speed;
    if (ms > 0 && ns < SHORTEST_NS) ns = SHORTEST_NS;
    t.tv_sec = (time_t)(ns / 1000000000ull);
    t.tv_nsec = (long)(ns % 1000000000ull);
    limit = &t;
  }
  timespec deadline = {0, 0};
  if (limit) {
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += t.tv_sec;
    deadline.tv_nsec += t.tv_nsec;
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec++;
      deadline.tv_nsec -= 1000000000L;
    }
  }
  int r;
  for (;;) {
    r = ppoll(fds, (nfds_t)count, limit, nullptr);
    if (r >= 0 || errno != EINTR) break;
    if (limit) {
      timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      long long left = (long long)(deadline.tv_sec - now.tv_sec) * 1000000000LL +
                       (deadline.tv_nsec - now.tv_nsec);
      if (left < 0) left = 0;
      t.tv_sec = (time_t)(left / 1000000000LL);
      t.tv_nsec = (long)(left % 1000000000LL);
    }
  }
  return r;
}

int net_wait_readable(net_socket s, int ms) {
  pollfd p = {(int)s, POLLIN, 0};
  int r = net_poll_for(&p, 1, ms);
  if (r < 0) return -1;
  return r > 0 ? 1 : 0;
}

void net_shutdown_receive(net_socket s) { shutdown((int)s, SHUT_RD); }

void net_close(net_socket s) {
  if (s != NET_NO_SOCKET) close((int)s);
}

int net_last_error(void) { return errno; }

uint32_t net_parse_dotted(const char* text) { return ntohl(inet_addr(text)); }

static int collect(ifaddrs* list, bool loopback, uint32_t* out, int count, int max) {
  for (ifaddrs* i = list; i && count < max; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    if (!(i->ifa_flags & IFF_UP)) continue;
    if (((i->ifa_flags & IFF_LOOPBACK) != 0) != loopback) continue;
    sockaddr_in a;
    memcpy(&a, i->ifa_addr, sizeof a);
    out[count++] = ntohl(a.sin_addr.s_addr);
  }
  return count;
}

int net_local_addresses(uint32_t* out, int max, char* host_name, int host_name_size) {
  if (host_name && host_name_size > 0) {
    host_name[0] = '\0';
    if (gethostname(host_name, (size_t)host_name_size) != 0) host_name[0] = '\0';
    host_name[host_name_size - 1] = '\0';  // gethostname need not terminate a cut name
  }
  if (!out || max <= 0) return 0;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return 0;
  int count = collect(list, false, out, 0, max);
  count = collect(list, true, out, count, max);
  freeifaddrs(list);
  return count;
}

uint32_t net_route_source(uint32_t destination) {
  // A connected UDP socket learns its source address from the routing table; nothing
  // is sent.
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  SockAddr to;
  make_sockaddr(destination, 9, &to);
  uint32_t source = 0;
  if (connect(fd, as_sa(&to), sizeof(sockaddr_in)) == 0) {
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    socklen_t len = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) source = ntohl(a.sin_addr.s_addr);
  }
  close(fd);
  return source;
}
