// The recovery exchange over the multicast group for fwfleet: one UDP socket on port
// 4811 (bound to the wildcard address, joined to 234.4.8.10, requests leaving from the
// chosen address), the 160-byte request sent up to five times with five 500 ms polls
// each, the first 100-byte datagram taken as the reply. The same wire as fwrescue's; it
// reports results instead of showing message boxes.
#pragma once
#include <stdint.h>

#include "../platform/net.h"
#include "../recovery/recovery.h"

// The socket comes from recovery_open_socket (recovery.h).
// True when a reply arrived within the five attempts. `stop` (may be null) is asked
// between polls; true ends the exchange early with false.
bool fleet_recovery_exchange(net_socket socket, const unsigned char request[RECOVERY_REQUEST_SIZE],
                             unsigned char reply[RECOVERY_REPLY_SIZE], bool (*stop)(void));
