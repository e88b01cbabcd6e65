/*
 * Decodes a 160-byte recovery request, checking length and magic before any field is read.
 */
#include "sim_recovery_request.h"

#include <cstring>

RecoveryForm read_recovery_request(const unsigned char* buf, long n, RecoveryRequest* r) {
  if (n != 160) return RecoveryForm::bad_length;
  if (std::memcmp(buf + 4, "RECM", 4) != 0) return RecoveryForm::bad_magic;
  r->kind = buf[0];
  const char* serial = reinterpret_cast<const char*>(buf + 8);
  r->serial.assign(serial, strnlen(serial, 20));
  r->tftp_port = (buf[28] << 8) | buf[29];
  const char* name = reinterpret_cast<const char*>(buf + 32);
  r->name.assign(name, strnlen(name, 128));
  // A 128-character name has no NUL within its field, so it counts as unusable.
  r->download_usable = r->tftp_port != 0 && !r->name.empty() && r->name.size() != 128;
  return r->serial.size() == 20 ? RecoveryForm::serial_unterminated : RecoveryForm::ok;
}
