// The status-page field reader. Input: one byte for the field limit, a label up to the
// first NUL (at most 32 bytes in), then the page. html_field writes into a heap field of
// exactly limit + 1 bytes; update_device_info reads the five labels from the same page.
#include "core/device_info.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int limit = data[0];
  data++;
  size--;
  char label[33] = "";
  const uint8_t* nul = (const uint8_t*)memchr(data, 0, size < 33 ? size : 33);
  if (nul != nullptr) {
    memcpy(label, data, (size_t)(nul - data) + 1);
    size -= (size_t)(nul - data) + 1;
    data = nul + 1;
  }
  char* page = fuzz_text(data, size, size);

  const char kUntouched = 0x5A;
  char* field = (char*)malloc((size_t)limit + 1);
  memset(field, kUntouched, (size_t)limit + 1);
  char* result = html_field(page, label, field, limit);
  if (result == nullptr) {
    // A missing label or '>' leaves the field as it was.
    for (int i = 0; i <= limit; i++) FUZZ_CHECK(field[i] == kUntouched);
  } else {
    FUZZ_CHECK(result == field);
    FUZZ_CHECK(fuzz_terminated(field, (size_t)limit + 1));
    FUZZ_CHECK(strchr(field, '<') == nullptr);
    FUZZ_CHECK(strstr(page, label) != nullptr);
    FUZZ_CHECK(strstr(page, field) != nullptr);
  }
  free(field);

  DeviceInfo info;
  memset(&info, kUntouched, sizeof info);
  update_device_info(page, &info);
  const char* fields[] = {info.product_name, info.mac_address, info.software_version,
                          info.hardware_version, info.serial_number};
  const char* labels[] = {"Product Name:", "MAC Address:", "Software Version:",
                          "Hardware Version:", "Serial Number:"};
  for (int i = 0; i < 5; i++) {
    // Either untouched (no such label) or a text of at most 127 characters.
    if (fields[i][0] == kUntouched && fields[i][127] == kUntouched) continue;
    FUZZ_CHECK(strstr(page, labels[i]) != nullptr);
    FUZZ_CHECK(fuzz_terminated(fields[i], 128));
  }
  free(page);
  return 0;
}
