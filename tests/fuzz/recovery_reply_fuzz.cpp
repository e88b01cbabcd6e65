// A device's 100-byte recovery reply as the confirmation dialog shows it. Input: the
// reply bytes (cut or zero-filled to 100). The texts end at a NUL or their 20-byte field,
// whatever the device put there.
#include "core/byte_order.h"
#include "recovery/recovery.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  unsigned char* reply = (unsigned char*)malloc(RECOVERY_REPLY_SIZE);
  memset(reply, 0, RECOVERY_REPLY_SIZE);
  const size_t kSize = RECOVERY_REPLY_SIZE;
  memcpy(reply, data, size < kSize ? size : kSize);

  DeviceInfo info;
  memset(&info, 0xA5, sizeof info);  // no NUL anywhere until the reader writes one
  uint32_t address = 0;
  read_recovery_reply(reply, &info, &address);

  struct Text {
    const char* field;
    int offset;
  } texts[] = {{info.product_name, REPLY_PRODUCT}, {info.software_version, REPLY_SOFTWARE},
               {info.hardware_version, REPLY_HARDWARE}, {info.serial_number, REPLY_SERIAL}};
  for (const Text& t : texts) {
    FUZZ_CHECK(fuzz_terminated(t.field, 128));
    size_t n = strlen(t.field);
    FUZZ_CHECK(n <= RECOVERY_TEXT_FIELD);
    FUZZ_CHECK(memcmp(t.field, reply + t.offset, n) == 0);
    FUZZ_CHECK(n == RECOVERY_TEXT_FIELD || reply[t.offset + n] == 0);
  }
  FUZZ_CHECK(strlen(info.mac_address) == 12);
  for (int i = 0; i < 6; i++) {
    unsigned value = 0;
    FUZZ_CHECK(sscanf(info.mac_address + 2 * i, "%2X", &value) == 1);
    FUZZ_CHECK(value == reply[REPLY_MAC + i]);
  }
  FUZZ_CHECK(strspn(info.mac_address, "0123456789ABCDEF") == 12);
  FUZZ_CHECK(address == get_be32(reply + REPLY_ADDRESS));
  free(reply);
  return 0;
}
