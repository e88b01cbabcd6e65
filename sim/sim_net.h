// Small socket helpers for qoxsim (IPv4 only, host-order addresses and ports).
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kRecoveryGroup = (234u << 24) | (4u << 16) | (8u << 8) | 10u;  // 234.4.8.10

// UDP socket bound to addr:port; with group != 0 it joins the group on the interface that
// holds `iface` (so bind to 0 for group traffic). Returns -1 on failure (errno kept).
int udp_open(uint32_t addr, uint16_t port, uint32_t group, uint32_t iface, bool reuse);
uint16_t local_port(int fd);
// Sends one datagram; with src != 0 the source address is forced through IP_PKTINFO (a
// socket bound to the wildcard address still speaks from the device's own address).
bool udp_send(int fd, const void* data, size_t len, uint32_t dst, uint16_t dst_port, uint32_t src);
// Waits up to timeout_ms for a datagram. Returns its length, 0 on timeout, -1 on error.
long udp_recv(int fd, void* buf, size_t cap, uint32_t* from, uint16_t* from_port, int timeout_ms);
// Like udp_recv, and also gives the moment the datagram reached the socket (the kernel's
// receive time, in sim_now_ms() terms), so a late reader still logs true wire times.
// The socket must have had enable_rx_timestamps(); without a stamp *wire_ms is "now".
bool enable_rx_timestamps(int fd);
long udp_recv_ts(int fd, void* buf, size_t cap, uint32_t* from, uint16_t* from_port, int timeout_ms,
                 double* wire_ms);
// Waits until fd is readable; false on timeout.
bool wait_readable(int fd, int timeout_ms);
