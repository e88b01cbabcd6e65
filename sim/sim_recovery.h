// Recovery-mode responder: UDP port 4810 on the wildcard address, joined to 234.4.8.10.
// Checks each 160-byte request ("RECM" at 4, kind at 0, serial at 8), answers kind 0 and
// kind 2 with the 100-byte reply sent unicast to the requester (or, with
// --reply-to-group, to the group at the requester's port), and for kind 2 starts the
// TFTP fetch from the requester at the port in bytes 28..29 for the name at 32, with the
// TFTP socket on the group. Ignores (and logs) everything else.
#pragma once
#include <cstdint>
#include <string>

#include "sim_device.h"

int recovery_open(Device& dev);  // socket, or -1
void recovery_serve(Device& dev, int fd);
// The 100-byte reply for the given options (own address in host order).
std::string recovery_reply(const SimOptions& opt, uint32_t address, int kind);
