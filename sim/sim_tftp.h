// The device's TFTP client: fetches one file in lock-step as a QOX device does.
// RRQ (octet, tsize 0, blksize 512) to server:port; needs an OACK; ACK 0; ACKs each DATA
// block; a short block ends the transfer; after a silence of tftp_timeout_ms it resends its
// last packet, up to tftp_retries times. Fault injection comes from SimOptions: the
// targeted ones (--drop-ack K ...) and the seeded random ones (sim_faults.h). Every packet
// that arrives or leaves is logged ("tftp_rx" with the kernel's receive time as "wire_ms",
// "tftp_tx" with the moment before sending), every injected fault as "tftp_fault", and the
// outcome as "tftp_done". The received bytes are checked against --expect-image as they
// come and not kept.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "sim_options.h"

struct FetchRequest {
  uint32_t server = 0;      // host order, must lie in 127.0.0.0/8
  uint16_t server_port = 0;
  std::string name;          // sent as is
  uint32_t local = 0;        // own address
  bool multicast = false;    // bind wildcard, join 234.4.8.10, send from `local`
};

struct FetchResult {
  bool complete = false;     // last block received and acknowledged
  bool good = false;         // complete and every check passed
  bool fault_stop = false;   // ended on purpose by --silent-after / --error-after
  std::string version;       // NUL-terminated text at offset 92 of the received image
};

FetchResult tftp_fetch(const FetchRequest& req, const SimOptions& opt, const std::atomic<bool>& stop);
