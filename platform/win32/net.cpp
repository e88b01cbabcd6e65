// IPv4 sockets on WinSock 2. Byte order changes only in make_sockaddr / split_sockaddr;
// everything else hands host-order values through.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <stddef.h>
#include <string.h>

#include "../clock.h"
#include "../net.h"

// platform/sockaddr.cpp writes the address byte by byte in this layout.
static_assert(sizeof(sockaddr_in) <= sizeof(SockAddr), "SockAddr must hold a sockaddr_in");
static_assert(AF_INET == 2 && offsetof(sockaddr_in, sin_port) == 2 &&
                  offsetof(sockaddr_in, sin_addr) == 4 && sizeof(sockaddr_in::sin_family) == 2,
              "sockaddr_in is laid out as platform/sockaddr.cpp writes it");

static SOCKET as_socket(net_socket s) { return static_cast<SOCKET>(s); }
static net_socket as_net(SOCKET s) {
  return s == INVALID_SOCKET ? NET_NO_SOCKET : static_cast<net_socket>(s);
}
static const sockaddr* as_sockaddr(const SockAddr* a) {
  return reinterpret_cast<const sockaddr*>(a->raw);
}

int net_startup(int major, int minor) {
  WSADATA data;
  WORD version = MAKEWORD(static_cast<BYTE>(major), static_cast<BYTE>(minor));
  return WSAStartup(version, &data) == 0 ? 0 : -1;
}

net_socket net_tcp_socket(void) { return as_net(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)); }
net_socket net_udp_socket(void) { return as_net(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)); }

int net_bind(net_socket s, const SockAddr* local) {
  return bind(as_socket(s), as_sockaddr(local), sizeof(sockaddr_in)) == 0 ? 0 : -1;
}

int net_connect(net_socket s, const SockAddr* remote) {
  return connect(as_socket(s), as_sockaddr(remote), sizeof(sockaddr_in)) == 0 ? 0 : -1;
}

int net_send(net_socket s, const void* data, int length) {
  int sent = send(as_socket(s), static_cast<const char*>(data), length, 0);
  return sent == SOCKET_ERROR ? -1 : sent;
}

int net_recv(net_socket s, void* buffer, int capacity) {
  int got = recv(as_socket(s), static_cast<char*>(buffer), capacity, 0);
  return got == SOCKET_ERROR ? -1 : got;
}

int net_sendto(net_socket s, const void* data, int length, const SockAddr* to) {
  int sent = sendto(as_socket(s), static_cast<const char*>(data), length, 0, as_sockaddr(to),
                    sizeof(sockaddr_in));
  return sent == SOCKET_ERROR ? -1 : sent;
}

int net_recvfrom(net_socket s, void* buffer, int capacity, SockAddr* from) {
  sockaddr_in peer;
  memset(&peer, 0, sizeof peer);
  int peer_length = sizeof peer;
  int got = recvfrom(as_socket(s), static_cast<char*>(buffer), capacity, 0,
                     reinterpret_cast<sockaddr*>(&peer), &peer_length);
  if (got == SOCKET_ERROR) {
    // WinSock reports a datagram longer than the buffer as an error, yet has filled the
    // buffer and taken the datagram: that is a datagram cut to capacity.
    if (WSAGetLastError() != WSAEMSGSIZE) return -1;
    got = capacity;
  }
  if (from) {
    memset(from->raw, 0, sizeof from->raw);
    memcpy(from->raw, &peer, sizeof peer);
  }
  return got;
}

int net_set_nonblocking(net_socket s) {
  u_long on = 1;
  return ioctlsocket(as_socket(s), FIONBIO, &on) == 0 ? 0 : -1;
}

int net_join_group(net_socket s, uint32_t group, uint32_t interface_address) {
  ip_mreq request;
  memset(&request, 0, sizeof request);
  request.imr_multiaddr.s_addr = htonl(group);
  request.imr_interface.s_addr = htonl(interface_address);
  return setsockopt(as_socket(s), IPPROTO_IP, IP_ADD_MEMBERSHIP,
                    reinterpret_cast<const char*>(&request), sizeof request) == 0
             ? 0
             : -1;
}

// Windows itself hands group traffic to a socket bound to the joined interface's address,
// but the same .exe under wine on Linux does not: there a socket bound to a unicast
// address never sees what is sent to the group (and wine binds some addresses to the
// wildcard on its own, losing the source address). So bind the wildcard address, as the
// Linux build does; the join names the interface, and net_group_source the sender.
uint32_t net_group_bind_address(uint32_t local_address) {
  (void)local_address;
  return 0;
}

// After the wildcard bind, IP_MULTICAST_IF with the chosen address makes what we send to
// the group leave from that interface and address, as a bind to it would have.
int net_group_source(net_socket s, uint32_t local_address) {
  if (local_address == 0) return 0;
  in_addr a;
  memset(&a, 0, sizeof a);
  a.s_addr = htonl(local_address);
  return setsockopt(as_socket(s), IPPROTO_IP, IP_MULTICAST_IF, reinterpret_cast<const char*>(&a),
                    sizeof a) == 0
             ? 0
             : -1;
}

int net_wait_readable(net_socket s, int ms) {
  if (ms < 0) ms = 0;
  unsigned speed = clock_speed();
  unsigned real = speed > 1 ? (static_cast<unsigned>(ms) + speed - 1) / speed : static_cast<unsigned>(ms);
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(as_socket(s), &readable);
  timeval limit;
  limit.tv_sec = static_cast<long>(real / 1000);
  limit.tv_usec = static_cast<long>((real % 1000) * 1000);
  int ready = select(0, &readable, nullptr, nullptr, &limit);
  if (ready == SOCKET_ERROR) return -1;
  return ready > 0 ? 1 : 0;
}

NetWaitResult net_wait_event(net_socket s, uintptr_t window, int ms) {
  unsigned speed = clock_speed();
  DWORD real = INFINITE;
  if (ms >= 0) real = speed > 1 ? (static_cast<DWORD>(ms) + speed - 1) / speed : static_cast<DWORD>(ms);
  // The socket's readiness becomes an event the thread can wait on beside its message
  // queue. Selecting anew records FD_READ at once when a datagram is already queued.
  WSAEVENT ready = WSACreateEvent();
  if (ready == WSA_INVALID_EVENT) return NET_WAIT_FAILED;
  if (WSAEventSelect(as_socket(s), ready, FD_READ) == SOCKET_ERROR) {
    WSACloseEvent(ready);
    return NET_WAIT_FAILED;
  }
  // MWMO_INPUTAVAILABLE: a message already in the queue ends the wait too, not only one
  // that arrives during it.
  DWORD r = window != 0
                ? MsgWaitForMultipleObjectsEx(1, &ready, real, QS_ALLINPUT, MWMO_INPUTAVAILABLE)
                : WaitForSingleObject(ready, real);
  // Unselecting leaves the socket non-blocking, which is how every caller reads it.
  WSAEventSelect(as_socket(s), nullptr, 0);
  WSACloseEvent(ready);
  if (r == WAIT_OBJECT_0) return NET_WAIT_READABLE;
  if (window != 0 && r == WAIT_OBJECT_0 + 1) return NET_WAIT_MESSAGE;
  if (r == WAIT_TIMEOUT) return NET_WAIT_TIMED_OUT;
  return NET_WAIT_FAILED;
}

void net_shutdown_receive(net_socket s) { shutdown(as_socket(s), SD_RECEIVE); }

void net_close(net_socket s) {
  if (s != NET_NO_SOCKET) closesocket(as_socket(s));
}

int net_last_error(void) { return WSAGetLastError(); }

uint32_t net_parse_dotted(const char* text) {
  unsigned long value = inet_addr(text);
  if (value == INADDR_NONE) return 0xFFFFFFFFu;
  return ntohl(static_cast<u_long>(value));
}

int net_local_addresses(uint32_t* out, int max, char* host_name, int host_name_size) {
  char name[128];
  name[0] = '\0';
  // The result is not looked at: a failed call leaves an empty name, whose lookup fails.
  gethostname(name, static_cast<int>(sizeof name) - 1);
  name[sizeof name - 1] = '\0';
  if (host_name && host_name_size > 0) {
    size_t length = strlen(name);
    if (length > static_cast<size_t>(host_name_size - 1)) length = static_cast<size_t>(host_name_size - 1);
    memcpy(host_name, name, length);
    host_name[length] = '\0';
  }
  const hostent* host = gethostbyname(name);
  if (!host || host->h_addrtype != AF_INET || !host->h_addr_list) return 0;
  int count = 0;
  for (; count < max && host->h_addr_list[count]; count++) {
    uint32_t network_order;
    memcpy(&network_order, host->h_addr_list[count], 4);
    out[count] = ntohl(network_order);
  }
  return count;
}

uint32_t net_route_source(uint32_t destination) {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) return 0;
  SockAddr remote;
  // Connecting a datagram socket only picks the route; nothing is sent.
  make_sockaddr(destination, 9, &remote);
  uint32_t source = 0;
  if (connect(s, as_sockaddr(&remote), sizeof(sockaddr_in)) == 0) {
    sockaddr_in local;
    int length = sizeof local;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) == 0)
      source = ntohl(local.sin_addr.s_addr);
  }
  closesocket(s);
  return source;
}
