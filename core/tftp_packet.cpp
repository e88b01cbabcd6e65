#include "tftp_packet.h"

#include <stdio.h>
#include <string.h>


// Appends text and its NUL; the packet buffer is far larger than any OACK we build.
static int put_text(unsigned char* packet, int at, const char* text) {
  size_t n = strlen(text) + 1;
  memcpy(packet + at, text, n);
  return at + (int)n;
}

int tftp_build_oack(unsigned char* packet, uint32_t image_size) {
  // Both options always go out, whatever the read request asked for: the device relies
  // on tsize to size its flash write and on our 5 s timeout.
  char digits[16];
  snprintf(digits, sizeof digits, "%lu", (unsigned long)image_size);
  put_be16(packet, TFTP_OACK);
  int at = 2;
  at = put_text(packet, at, "tsize");
  at = put_text(packet, at, digits);
  at = put_text(packet, at, "timeout");
  at = put_text(packet, at, "5");
  return at;
}

int tftp_build_data(unsigned char* packet, uint16_t block, const unsigned char* data,
                    uint32_t length) {
  if (length > TFTP_BLOCK_SIZE) length = TFTP_BLOCK_SIZE;
  put_be16(packet, TFTP_DATA);
  put_be16(packet + 2, block);
  if (length > 0) memcpy(packet + 4, data, length);
  return 4 + (int)length;
}

int tftp_opcode(const unsigned char* packet, int length) {
  if (length < 2) return 0;
  return get_be16(packet);
}

int tftp_ack_block(const unsigned char* packet, int length) {
  if (length < 4 || get_be16(packet) != TFTP_ACK) return -1;
  return get_be16(packet + 2);
}

int tftp_is_rrq_for(const unsigned char* packet, int length, const char* name) {
  if (tftp_opcode(packet, length) != TFTP_RRQ) return 0;
  // The name must end inside the datagram; one cut short is no match.
  const unsigned char* start = packet + 2;
  int room = length - 2;
  const void* nul = memchr(start, 0, (size_t)room);
  if (nul == nullptr) return 0;
  size_t name_length = (size_t)((const unsigned char*)nul - start);
  return name_length == strlen(name) && memcmp(start, name, name_length) == 0;
}

uint32_t tftp_block_count(uint32_t image_size) {
  return image_size / TFTP_BLOCK_SIZE + 1;
}

uint32_t tftp_block_offset(uint32_t block) {
  return (block - 1) * TFTP_BLOCK_SIZE;
}

uint32_t tftp_block_length(uint32_t image_size, uint32_t block) {
  return block >= tftp_block_count(image_size) ? image_size % TFTP_BLOCK_SIZE
                                                : (uint32_t)TFTP_BLOCK_SIZE;
}
