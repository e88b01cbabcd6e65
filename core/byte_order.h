// Multi-byte numbers on the wire, most significant byte first, read and written byte by
// byte (never through casts of packed structs). Used by the TFTP packets and the
// recovery request and reply.
#pragma once
#include <stdint.h>

inline void put_be16(unsigned char* at, uint16_t value) {
  at[0] = (unsigned char)(value >> 8);
  at[1] = (unsigned char)(value & 0xFF);
}

inline uint16_t get_be16(const unsigned char* at) {
  return (uint16_t)((at[0] << 8) | at[1]);
}

inline uint32_t get_be32(const unsigned char* at) {
  return ((uint32_t)at[0] << 24) | ((uint32_t)at[1] << 16) | ((uint32_t)at[2] << 8) | at[3];
}
