// MD5 message digest (RFC 1321), with the names of the RFC's reference code.
//
// MD5Init, then MD5Update any number of times (length 0 allowed), then MD5Final, which
// writes the 16-byte digest and zeroes the whole context; MD5Init again before reuse.
#pragma once
#include <stdint.h>

struct MD5_CTX {
  uint32_t state[4];
  uint32_t count[2];  // bits fed so far, modulo 2^64, low word first
  unsigned char buffer[64];
};

void MD5Init(MD5_CTX* context);
void MD5Update(MD5_CTX* context, const unsigned char* input, uint32_t length);
void MD5Final(unsigned char digest[16], MD5_CTX* context);
