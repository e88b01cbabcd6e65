/*
 * Thin IPv4 UDP wrappers over BSD sockets that take and return host-order addresses and ports.
 * udp_open binds a socket and can join a multicast group, and udp_send can pin the source address
 * of each datagram. udp_recv and udp_recv_ts first poll with a timeout and then read without
 * blocking. udp_recv_ts also moves the kernel's wall-clock receive stamp onto the sim_now_ms
 * scale.
 */
#include "sim_net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "sim_log.h"

namespace {
sockaddr_in make_addr(uint32_t addr, uint16_t port) {
  sockaddr_in sa;
  // Zeroed first so the unused bytes of sockaddr_in are clear before family, port and address are
  // set in network order.
  std::memset(&sa, 0, sizeof sa);
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(addr);
  return sa;
}
}  // namespace

int udp_open(uint32_t addr, uint16_t port, uint32_t group, uint32_t iface, bool reuse) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return -1;
  int one = 1;
  // Set before bind, where it takes effect: other sockets that also set it can then bind the same
  // port.
  if (reuse) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa = make_addr(addr, port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    // errno is saved around close, so the caller sees the bind error and not one from close.
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  if (group) {
    ip_mreq mr;
    mr.imr_multiaddr.s_addr = htonl(group);
    // The interface is chosen by one of its own addresses.
    mr.imr_interface.s_addr = htonl(iface);
    if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mr, sizeof mr) != 0) {
      int e = errno;
      close(fd);
      errno = e;
      return -1;
    }
  }
  return fd;
}

uint16_t local_port(int fd) {
  sockaddr_in sa;
  socklen_t len = sizeof sa;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  return ntohs(sa.sin_port);
}

bool udp_send(int fd, const void* data, size_t len, uint32_t dst, uint16_t dst_port, uint32_t src) {
  sockaddr_in sa = make_addr(dst, dst_port);
  iovec iov;
  iov.iov_base = const_cast<void*>(data);
  iov.iov_len = len;
  msghdr msg;
  std::memset(&msg, 0, sizeof msg);
  msg.msg_name = &sa;
  msg.msg_namelen = sizeof sa;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  // Sized for one IP_PKTINFO message. It is attached only when a source is forced; otherwise
  // msg_control stays null from the memset.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
  if (src) {
    std::memset(control, 0, sizeof control);
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo pi;
    std::memset(&pi, 0, sizeof pi);
    // ipi_spec_dst sets the source address of this one datagram; ipi_ifindex left at 0 leaves the
    // interface to routing.
    pi.ipi_spec_dst.s_addr = htonl(src);
    std::memcpy(CMSG_DATA(c), &pi, sizeof pi);
  }
  // A short send counts as failure, as does an error.
  return sendmsg(fd, &msg, 0) == static_cast<ssize_t>(len);
}

bool wait_readable(int fd, int timeout_ms) {
  pollfd p;
  p.fd = fd;
  p.events = POLLIN;
  p.revents = 0;
  // A negative timeout becomes 0, a poll that does not wait. A signal that interrupts poll gives
  // -1 and so false.
  int r = poll(&p, 1, timeout_ms < 0 ? 0 : timeout_ms);
  return r > 0;
}

long udp_recv(int fd, void* buf, size_t cap, uint32_t* from, uint16_t* from_port, int timeout_ms) {
  // A timeout returns before any read, so *from and *from_port are written only when a datagram is
  // read.
  if (!wait_readable(fd, timeout_ms)) return 0;
  sockaddr_in sa;
  socklen_t sl = sizeof sa;
  // Non-blocking read: if the datagram is gone between poll and read, the EAGAIN is reported as a
  // timeout instead of blocking.
  ssize_t n = recvfrom(fd, buf, cap, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sa), &sl);
  if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
  *from = ntohl(sa.sin_addr.s_addr);
  *from_port = ntohs(sa.sin_port);
  return n;
}

bool enable_rx_timestamps(int fd) {
  int one = 1;
  return setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one) == 0;
}

long udp_recv_ts(int fd, void* buf, size_t cap, uint32_t* from, uint16_t* from_port, int timeout_ms,
                 double* wire_ms) {
  if (!wait_readable(fd, timeout_ms)) return 0;
  sockaddr_in sa;
  iovec iov;
  iov.iov_base = buf;
  iov.iov_len = cap;
  msghdr msg;
  std::memset(&msg, 0, sizeof msg);
  msg.msg_name = &sa;
  msg.msg_namelen = sizeof sa;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  // Room for the timestamp message plus 64 bytes for other control messages in the same datagram.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec)) + 64];
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n = recvmsg(fd, &msg, MSG_DONTWAIT);
  if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
  *from = ntohl(sa.sin_addr.s_addr);
  *from_port = ntohs(sa.sin_port);
  *wire_ms = sim_now_ms();
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
    timespec stamp;
    std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
    // The stamp is wall-clock time. Its distance to the monotonic clock is read in the
    // narrowest of three tries (monotonic, wall, monotonic), so a preemption between two
    // readings cannot shift it by more than the narrowest window.
    double best_width = 1e18, offset_ms = 0;
    // Each try takes the wall reading minus the midpoint of its two monotonic readings. For
    // example, m1 = 1000.0, w = 5000.5 and m2 = 1000.2 give width 0.2 and offset 4000.4 ms.
    for (int k = 0; k < 3; ++k) {
      timespec m1, w, m2;
      clock_gettime(CLOCK_MONOTONIC, &m1);
      clock_gettime(CLOCK_REALTIME, &w);
      clock_gettime(CLOCK_MONOTONIC, &m2);
      double a = m1.tv_sec * 1e3 + m1.tv_nsec / 1e6, b = m2.tv_sec * 1e3 + m2.tv_nsec / 1e6;
      if (b - a < best_width) {
        best_width = b - a;
        offset_ms = (w.tv_sec * 1e3 + w.tv_nsec / 1e6) - (a + b) / 2;
      }
    }
    // With that offset, a stamp of 5000.0 wall ms lies at 999.6 monotonic ms, which is then moved
    // onto the sim_now_ms scale.
    double mono = stamp.tv_sec * 1e3 + stamp.tv_nsec / 1e6 - offset_ms;
    double wire = sim_ms_from_monotonic(mono);
    // The converted stamp is kept only if it is not later than now and less than 60 s old. A stamp
    // outside that window, as after a step of the wall clock, leaves the reading time in place.
    if (wire <= *wire_ms && wire > *wire_ms - 60000) *wire_ms = wire;
  }
  return n;
}
