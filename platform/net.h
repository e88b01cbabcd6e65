// IPv4 sockets for the programs, in host byte order.
//
// Addresses are 32-bit host-order values (a.b.c.d = a<<24 | b<<16 | c<<8 | d), ports
// 16-bit host-order values; 0 as a local address means "any". The only place where
// byte order changes is make_sockaddr / split_sockaddr.
//
// Results: functions returning int give 0 (or a count) on success and -1 on failure;
// net_last_error() then tells the platform's socket error code. Nothing here shows a
// message or ends the process: that is the caller's business.
#pragma once
#include <stdint.h>

typedef intptr_t net_socket;
#define NET_NO_SOCKET ((net_socket)-1)

// The platform's IPv4 socket address, kept opaque above platform/.
struct SockAddr {
  unsigned char raw[16];
};

// Family IPv4, port and address in network order; address 0 gives all zero bits.
void make_sockaddr(uint32_t address, uint16_t port, SockAddr* out);
// The reverse: host-order address and port out of a socket address.
void split_sockaddr(const SockAddr* in, uint32_t* address, uint16_t* port);

// Start the socket layer (WSAStartup with the given version on Windows; nothing on Linux).
int net_startup(int major, int minor);

net_socket net_tcp_socket(void);
net_socket net_udp_socket(void);
int net_bind(net_socket s, const SockAddr* local);
// Blocking connect with the platform's own time-out.
int net_connect(net_socket s, const SockAddr* remote);
int net_send(net_socket s, const void* data, int length);
// Returns the byte count, 0 when the peer closed, -1 on error or (non-blocking) nothing waiting.
int net_recv(net_socket s, void* buffer, int capacity);
int net_sendto(net_socket s, const void* data, int length, const SockAddr* to);
// Returns the datagram length (cut to capacity), -1 when nothing waits or on error.
int net_recvfrom(net_socket s, void* buffer, int capacity, SockAddr* from);
int net_set_nonblocking(net_socket s);
// IP_ADD_MEMBERSHIP: group and interface in host order (interface 0: the system chooses).
int net_join_group(net_socket s, uint32_t group, uint32_t interface_address);
// The address to bind a socket to that should hear a multicast group on the interface
// `local_address`: 0, the wildcard, on both platforms. Linux delivers group traffic only
// to a socket bound to the wildcard address, and so does the Windows build under wine.
uint32_t net_group_bind_address(uint32_t local_address);
// After such a bind: datagrams this socket sends to a group leave from `local_address`,
// as they do from a socket bound to it: IP_MULTICAST_IF with that address (a
// wildcard-bound socket would otherwise speak from whatever the route gives, 0.0.0.0 on
// a loopback-only host); nothing when the address is 0.
int net_group_source(net_socket s, uint32_t local_address);
// Waits until a datagram or data is readable or `ms` milliseconds (of the program clock,
// see clock.h) have passed. Returns 1 readable, 0 timed out, -1 error.
int net_wait_readable(net_socket s, int ms);

enum NetWaitResult { NET_WAIT_READABLE, NET_WAIT_MESSAGE, NET_WAIT_TIMED_OUT, NET_WAIT_FAILED };
// One wait for whichever comes first: `s` readable, a message for `window` (a ui_window of
// the calling thread; 0 for none) waiting to be delivered or one of its timers due, or
// `ms` program-clock milliseconds passed (ms < 0: no limit). The caller then pumps the
// window and reads the socket itself. Linux: poll on the socket and the dialog engine's
// wake-up pipe. Windows: the socket's readiness as an event beside the thread's message
// queue (MsgWaitForMultipleObjectsEx), so Cancel and a datagram both end the wait at once
// and the timer granularity never matters. On Windows the socket is non-blocking after.
NetWaitResult net_wait_event(net_socket s, uintptr_t window, int ms);
void net_shutdown_receive(net_socket s);
void net_close(net_socket s);
int net_last_error(void);

// Parses dotted text "a.b.c.d" into a host-order address; 0xFFFFFFFF when malformed
// (like inet_addr).
uint32_t net_parse_dotted(const char* text);

// The PC's own IPv4 addresses, at most `max`, in the platform's order. On Windows
// gethostname + gethostbyname (the host name goes to host_name, bounded by
// host_name_size); on Linux the addresses of the interfaces that are up, non-loopback
// ones first, and host_name gets gethostname(). Returns how many were written.
int net_local_addresses(uint32_t* out, int max, char* host_name, int host_name_size);

// The local address the system would use to reach `destination` (a connected UDP
// socket's name); 0 when unknown. Sends nothing.
uint32_t net_route_source(uint32_t destination);
