// validate_ip_text: the address check behind the address dialog's OK button.
//
// Stars count as dots because people copy addresses from the phone's keypad menu, where
// "*" is what they type for a dot. Runs of separators collapse and separators at either
// end are ignored, so sloppy typing still yields four parts.
#include <string.h>

#include "validate_ip.h"

int validate_ip_text(const char* text, uint32_t* out) {
  *out = 0;
  size_t length = strlen(text);
  if (length > 15 || length < 7) return 4;
  for (size_t i = 0; i < length; i++) {
    char c = text[i];
    if (!((c >= '0' && c <= '9') || c == '.' || c == '*')) return 5;
  }

  char work[16];
  memcpy(work, text, length + 1);

  uint32_t octets[4] = {0, 0, 0, 0};
  int parts = 0;
  size_t i = 0;
  while (i < length) {
    if (work[i] == '.' || work[i] == '*') {
      i++;
      continue;
    }
    if (parts == 4) return 2;
    // Leading zeros are plain decimal digits here (never octal): 010 is ten. The value
    // stops growing once it is out of range, so a long digit run cannot wrap around.
    uint32_t value = 0;
    while (i < length && work[i] >= '0' && work[i] <= '9') {
      if (value <= 255) value = value * 10 + (uint32_t)(work[i] - '0');
      i++;
    }
    if (value > 255) return 1;
    octets[parts++] = value;
  }
  if (parts < 4) return 3;
  *out = (octets[0] << 24) | (octets[1] << 16) | (octets[2] << 8) | octets[3];
  return 0;
}
