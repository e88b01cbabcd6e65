// MD5 as RFC 1321 describes it: four rounds of sixteen steps over little-endian words.
#include "md5.h"

#include <string.h>

static uint32_t get_le32(const unsigned char* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static void put_le32(unsigned char* p, uint32_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
  p[2] = (unsigned char)(v >> 16);
  p[3] = (unsigned char)(v >> 24);
}

// The shift n comes only from SHIFTS (4 to 23), so it is never 0 or 32, and x >> (32 - n) never
// shifts by the full width.
static uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

static uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
static uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
static uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
static uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

typedef uint32_t (*round_fn)(uint32_t, uint32_t, uint32_t);

// One step: a = b + ((a + f(b,c,d) + x + t) <<< s).
static void step(round_fn f, uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x,
                 int s, uint32_t t) {
  a = b + rotl(a + f(b, c, d) + x + t, s);
}

// T[i] = floor(2^32 * |sin(i + 1)|), as tabulated in the RFC.
static const uint32_t T[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};

static const int SHIFTS[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Mixes one 64-byte block into the four-word chaining state. The result is added to the state
// rather than replacing it.
static void MD5Transform(uint32_t state[4], const unsigned char block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; i++) x[i] = get_le32(block + 4 * i);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  static const round_fn ROUNDS[4] = {F, G, H, I};
  for (int i = 0; i < 64; i++) {
    int round = i / 16;
    int k;  // message word used by step i (RFC 1321, section 3.4)
    switch (round) {
      case 0: k = i; break;
      // Example: step 16 reads word (80 + 1) % 16 = 1, step 32 reads (96 + 5) % 16 = 5, and step
      // 48 reads 336 % 16 = 0.
      case 1: k = (5 * i + 1) % 16; break;
      case 2: k = (3 * i + 5) % 16; break;
      default: k = (7 * i) % 16; break;
    }
    step(ROUNDS[round], a, b, c, d, x[k], SHIFTS[round][i % 4], T[i]);
    // Rotate the roles: the next step updates what was d.
    uint32_t tmp = d;
    // Rotating the names keeps the step call fixed. After 64 steps, a multiple of 4, a through d
    // are back in their starting roles, so they line up with state[0..3] below.
    d = c;
    c = b;
    b = a;
    a = tmp;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  // Do not leave message words on the stack.
  memset(x, 0, sizeof x);
}

void MD5Init(MD5_CTX* context) {
  // count holds the message length in bits, as a 64-bit number split into a low word and a high
  // word.
  context->count[0] = context->count[1] = 0;
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
}

void MD5Update(MD5_CTX* context, const unsigned char* input, uint32_t length) {
  // Bytes already waiting in buffer, 0 to 63, taken from the bit count.
  uint32_t index = (context->count[0] >> 3) & 0x3F;
  uint32_t bits_low = length << 3;
  context->count[0] += bits_low;
  // The low word wrapped, so carry into the high word. The three top bits that length << 3 dropped
  // are added back by length >> 29.
  if (context->count[0] < bits_low) context->count[1]++;
  context->count[1] += length >> 29;

  uint32_t part = 64 - index;
  uint32_t i = 0;
  // Tops up the partial buffer, transforms it, then transforms whole blocks straight from input.
  // Only the tail under 64 bytes is copied into buffer.
  if (length >= part) {
    memcpy(&context->buffer[index], input, part);
    MD5Transform(context->state, context->buffer);
    for (i = part; i + 63 < length; i += 64) MD5Transform(context->state, &input[i]);
    index = 0;
  }
  if (length > i) memcpy(&context->buffer[index], &input[i], length - i);
}

void MD5Final(unsigned char digest[16], MD5_CTX* context) {
  unsigned char bits[8];
  // The length is captured before padding, because the padding updates below advance count.
  put_le32(bits, context->count[0]);
  put_le32(bits + 4, context->count[1]);

  // Pad to 56 mod 64: one 0x80 byte, then zeros.
  static const unsigned char PADDING[64] = {0x80};
  uint32_t index = (context->count[0] >> 3) & 0x3F;
  // Gives 1 to 64 bytes: index 55 gets 1 byte, index 56 gets 64. With the 8 length bytes, the
  // total becomes a multiple of 64, so the last update ends on a transform.
  uint32_t pad_length = index < 56 ? 56 - index : 120 - index;
  MD5Update(context, PADDING, pad_length);
  MD5Update(context, bits, 8);

  for (int i = 0; i < 4; i++) put_le32(digest + 4 * i, context->state[i]);
  memset(context, 0, sizeof *context);
}
