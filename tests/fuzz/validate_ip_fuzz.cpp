// The address check behind the address dialog, against a reference reading of its rules:
// 7..15 characters of digits, '.' and '*'; separators collapse and are ignored at either
// end; four decimal parts of at most 255, checked in order (a fifth part is reported
// before its size).
#include "wizard/validate_ip.h"
#include "fuzz_support.h"

namespace {
int reference(const char* text, uint32_t* out) {
  *out = 0;
  size_t length = strlen(text);
  if (length < 7 || length > 15) return 4;
  for (size_t i = 0; i < length; i++)
    if (!((text[i] >= '0' && text[i] <= '9') || text[i] == '.' || text[i] == '*')) return 5;
  uint32_t parts[4];
  int count = 0;
  for (size_t i = 0; i < length;) {
    if (text[i] == '.' || text[i] == '*') {
      i++;
      continue;
    }
    // Saturates at 1000: past that every part is too large alike (leading zeros count
    // for nothing, so the number of digits alone says nothing).
    unsigned value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; i++) {
      value = value * 10 + (unsigned)(text[i] - '0');
      if (value > 1000) value = 1000;
    }
    if (count == 4) return 2;
    if (value > 255) return 1;
    parts[count++] = (uint32_t)value;
  }
  if (count < 4) return 3;
  *out = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
  return 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char* text = fuzz_text(data, size, 64);
  uint32_t got = 0xDEADBEEF, want = 0;
  int result = validate_ip_text(text, &got);
  int expected = reference(text, &want);
  if (result != expected || got != want) {
    fprintf(stderr, "\"%s\": %d %08x, expected %d %08x\n", text, result, (unsigned)got,
            expected, (unsigned)want);
    FUZZ_CHECK(result == expected && got == want);
  }
  if (result == 0) {
    // The dotted form of an accepted address is accepted as the same address.
    char dotted[16];
    snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", (unsigned)(got >> 24),
             (unsigned)((got >> 16) & 255), (unsigned)((got >> 8) & 255), (unsigned)(got & 255));
    uint32_t again = 0;
    FUZZ_CHECK(validate_ip_text(dotted, &again) == 0 && again == got);
  }
  free(text);
  return 0;
}
