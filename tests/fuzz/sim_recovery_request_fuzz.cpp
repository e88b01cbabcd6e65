// qoxsim's recovery responder reading a request datagram. Input: the datagram (the
// responder receives up to 2,048 bytes).
#include <string>

#include "sim/sim_recovery_request.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2048) return 0;
  // Exactly the datagram's bytes on the heap: a read past them is caught.
  unsigned char* buf = (unsigned char*)malloc(size > 0 ? size : 1);
  if (size > 0) memcpy(buf, data, size);
  RecoveryRequest r;
  RecoveryForm form = read_recovery_request(buf, (long)size, &r);
  if (size != 160) {
    FUZZ_CHECK(form == RecoveryForm::bad_length);
  } else if (memcmp(buf + 4, "RECM", 4) != 0) {
    FUZZ_CHECK(form == RecoveryForm::bad_magic);
  } else {
    FUZZ_CHECK(r.kind == buf[0]);
    FUZZ_CHECK(r.serial.size() <= 20 && r.serial.find('\0') == std::string::npos);
    FUZZ_CHECK(memcmp(r.serial.data(), buf + 8, r.serial.size()) == 0);
    FUZZ_CHECK((form == RecoveryForm::serial_unterminated) == (r.serial.size() == 20));
    FUZZ_CHECK(r.tftp_port == (unsigned)((buf[28] << 8) | buf[29]));
    FUZZ_CHECK(r.name.size() <= 128 && r.name.find('\0') == std::string::npos);
    FUZZ_CHECK(memcmp(r.name.data(), buf + 32, r.name.size()) == 0);
    FUZZ_CHECK(r.download_usable ==
               (r.tftp_port != 0 && !r.name.empty() && r.name.size() < 128));
  }
  free(buf);
  return 0;
}
