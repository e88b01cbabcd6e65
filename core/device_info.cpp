// Reading the device's identity out of its status page: the text of the table cell that
// follows each label, whatever tags come between.
#include "device_info.h"

#include <string.h>

char* html_field(const char* text, const char* label, char* field, int limit) {
  const char* p = strstr(text, label);
  if (!p) return nullptr;
  // Skip to the first '>' after the label, then over any tags that follow directly.
  do {
    p = strchr(p, '>');
    if (!p) return nullptr;
    p++;
  } while (*p == '<');
  int n = 0;
  while (n < limit && p[n] != '\0' && p[n] != '<') {
    field[n] = p[n];
    n++;
  }
  field[n] = '\0';
  return field;
}

void update_device_info(const char* reply, DeviceInfo* info) {
  enum { FIELD_LIMIT = 127 };
  // The order of the labels matters to nobody but is kept as the page lists them.
  html_field(reply, "Product Name:", info->product_name, FIELD_LIMIT);
  html_field(reply, "MAC Address:", info->mac_address, FIELD_LIMIT);
  html_field(reply, "Software Version:", info->software_version, FIELD_LIMIT);
  html_field(reply, "Hardware Version:", info->hardware_version, FIELD_LIMIT);
  html_field(reply, "Serial Number:", info->serial_number, FIELD_LIMIT);
}
