// TFTP packets as bytes: built and read here, never through packed structs, so the wire
// layout is visible and testable apart from the socket loop.
//
// All 16-bit fields are most significant byte first. Builders write into a caller's
// buffer of at least TFTP_PACKET_SIZE bytes and return the packet length. Readers take
// the received length and never look past it.
#pragma once
#include <stdint.h>

#include "byte_order.h"

enum { TFTP_BLOCK_SIZE = 512, TFTP_PACKET_SIZE = 1024 };
// Block numbers are 16 bits and never wrap: 65,535 blocks, the last one short.
enum { TFTP_MAX_IMAGE_SIZE = 65535 * TFTP_BLOCK_SIZE - 1 };
enum { TFTP_RRQ = 1, TFTP_WRQ = 2, TFTP_DATA = 3, TFTP_ACK = 4, TFTP_ERROR = 5,
       TFTP_OACK = 6 };

// OACK: opcode 6, "tsize" <size in decimal>, "timeout" "5" (19 + digits bytes).
int tftp_build_oack(unsigned char* packet, uint32_t image_size);
// DATA: opcode 3, block number, 0..512 data bytes (4 + length bytes).
int tftp_build_data(unsigned char* packet, uint16_t block, const unsigned char* data,
                    uint32_t length);

// Opcode of a received datagram; 0 when it is shorter than two bytes.
int tftp_opcode(const unsigned char* packet, int length);
// Block number of an ACK; -1 when the datagram is no ACK or too short to carry one.
int tftp_ack_block(const unsigned char* packet, int length);
// 1 when the datagram is an RRQ whose NUL-terminated name equals `name` byte for byte
// (case and leading "/" included); mode and options behind the name are not examined.
int tftp_is_rrq_for(const unsigned char* packet, int length, const char* name);

// Block layout of an image: blocks 1..count, block k from (k-1)*512, the last one
// carries size mod 512 bytes (an empty block when the size is a multiple of 512).
uint32_t tftp_block_count(uint32_t image_size);
uint32_t tftp_block_offset(uint32_t block);
uint32_t tftp_block_length(uint32_t image_size, uint32_t block);
