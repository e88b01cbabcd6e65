// A recovery request datagram as the responder reads it, apart from the socket: 160
// bytes, kind at 0, "RECM" at 4, the serial (NUL-terminated within 20 bytes) at 8, the
// TFTP port (network order) at 28 and the file name (within 128 bytes) at 32.
#pragma once
#include <string>

enum class RecoveryForm { ok, bad_length, bad_magic, serial_unterminated };

struct RecoveryRequest {
  int kind = -1;
  std::string serial;            // up to its NUL, at most the 20 bytes of its field
  unsigned tftp_port = 0;
  std::string name;              // up to its NUL, at most the 128 bytes of its field
  bool download_usable = false;  // a port above 0 and a name of 1..127 characters
};

// The fields are filled unless the length or the magic is wrong.
RecoveryForm read_recovery_request(const unsigned char* buf, long n, RecoveryRequest* r);
