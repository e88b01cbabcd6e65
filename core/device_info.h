// The device's identity as read from its status page (or its recovery reply).
//
// html_field finds a label in a reply and copies the text of the cell after it;
// update_device_info applies it for the five labels, in this order: "Product Name:",
// "MAC Address:", "Software Version:", "Hardware Version:", "Serial Number:".
#pragma once

struct DeviceInfo {
  char product_name[128];
  char mac_address[128];
  char software_version[128];
  char hardware_version[128];
  char serial_number[128];
};

// Writes the value after `label` into `field` (at most `limit` characters and a NUL) and
// returns field; returns nullptr and leaves field alone when the label or '>' is missing.
char* html_field(const char* text, const char* label, char* field, int limit);
void update_device_info(const char* reply, DeviceInfo* info);
