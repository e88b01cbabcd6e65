// Building the recovery request and reading the device's reply, byte by byte.
#include <stdio.h>
#include <string.h>

#include "recovery.h"
#include "../core/byte_order.h"

// Copies at most `limit` characters of a text and leaves the rest of the field NUL.
static void put_text(unsigned char* field, const char* text, int limit) {
  for (int i = 0; i < limit && text[i] != '\0'; i++) field[i] = (unsigned char)text[i];
}

// A reply text ends at its first NUL or at the end of its 20-byte field, whichever comes
// first; the device does not promise the NUL.
static void get_text(const unsigned char* field, char* out, int out_size) {
  int n = 0;
  while (n < RECOVERY_TEXT_FIELD && n < out_size - 1 && field[n] != 0) {
    out[n] = (char)field[n];
    n++;
  }
  out[n] = '\0';
}

void build_recovery_request(unsigned char request[RECOVERY_REQUEST_SIZE], int kind,
                            const char* serial, uint16_t tftp_port, const char* file_name) {
  // The reserved bytes carry nothing; zeros keep the request the same from run to run.
  memset(request, 0, RECOVERY_REQUEST_SIZE);
  request[REQ_KIND] = (unsigned char)kind;
  put_text(request + REQ_SERIAL, serial, RECOVERY_SERIAL_MAX);
  if (kind == RECOVERY_START_DOWNLOAD) {
    put_be16(request + REQ_PORT, tftp_port);
    put_text(request + REQ_FILE_NAME, file_name, REQ_FILE_NAME_SIZE - 1);
  }
}

void stamp_recovery_request(const unsigned char request[RECOVERY_REQUEST_SIZE],
                            unsigned char copy[RECOVERY_REQUEST_SIZE]) {
  memcpy(copy, request, RECOVERY_REQUEST_SIZE);
  copy[REQ_MAGIC + 0] = 'R';
  copy[REQ_MAGIC + 1] = 'E';
  copy[REQ_MAGIC + 2] = 'C';
  copy[REQ_MAGIC + 3] = 'M';
}

void format_mac_hex(const unsigned char* bytes, int length, char* out) {
  static const char digits[] = "0123456789ABCDEF";
  for (int i = 0; i < length; i++) {
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 0x0F];
  }
  out[2 * (length > 0 ? length : 0)] = '\0';
}

void read_recovery_reply(const unsigned char reply[RECOVERY_REPLY_SIZE], DeviceInfo* info,
                         uint32_t* device_address) {
  get_text(reply + REPLY_PRODUCT, info->product_name, (int)sizeof info->product_name);
  format_mac_hex(reply + REPLY_MAC, 6, info->mac_address);
  get_text(reply + REPLY_SOFTWARE, info->software_version, (int)sizeof info->software_version);
  get_text(reply + REPLY_HARDWARE, info->hardware_version, (int)sizeof info->hardware_version);
  get_text(reply + REPLY_SERIAL, info->serial_number, (int)sizeof info->serial_number);
  *device_address = get_be32(reply + REPLY_ADDRESS);
}
