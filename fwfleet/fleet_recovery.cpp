// The recovery exchange over the group (see fleet_recovery.h).
#include "fleet_recovery.h"

#include "../platform/clock.h"

// One non-blocking read; only a datagram of exactly 100 bytes is a reply (our own
// 160-byte request comes back from the group and is dropped).
static bool receive_reply(net_socket s, unsigned char reply[RECOVERY_REPLY_SIZE]) {
  unsigned char datagram[RECOVERY_REQUEST_SIZE + 1];
  SockAddr from;
  for (;;) {
    int n = net_recvfrom(s, datagram, (int)sizeof datagram, &from);
    if (n < 0) return false;
    if (n != RECOVERY_REPLY_SIZE) continue;
    for (int i = 0; i < RECOVERY_REPLY_SIZE; i++) reply[i] = datagram[i];
    return true;
  }
}

bool fleet_recovery_exchange(net_socket s, const unsigned char request[RECOVERY_REQUEST_SIZE],
                             unsigned char reply[RECOVERY_REPLY_SIZE], bool (*stop)(void)) {
  unsigned char copy[RECOVERY_REQUEST_SIZE];
  stamp_recovery_request(request, copy);
  SockAddr group;
  make_sockaddr(net_parse_dotted(RECOVERY_GROUP), RECOVERY_DEVICE_PORT, &group);
  // A reply left over from an earlier request is not this one's.
  unsigned char stale[RECOVERY_REPLY_SIZE];
  while (receive_reply(s, stale)) {
  }
  for (int attempt = 0; attempt < RECOVERY_ATTEMPTS; attempt++) {
    net_sendto(s, copy, RECOVERY_REQUEST_SIZE, &group);
    for (int poll = 0; poll < RECOVERY_POLLS; poll++) {
      if (stop != nullptr && stop()) return false;
      sleep_ms(RECOVERY_POLL_MS);
      if (receive_reply(s, reply)) return true;
    }
  }
  return false;
}
