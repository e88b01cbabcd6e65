// MD5 against RFC 1321's test suite and against OpenSSL's independent implementation.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

#include "core/md5.h"

namespace {

// Checks the MD5 routines (MD5Init, MD5Update, MD5Final) by comparing their digests with fixed
// expected digests and with OpenSSL's one-shot EVP digest of the same bytes. hex writes a digest
// as two lowercase hex digits per byte, so every source can be compared as a string. ours and
// openssl_md5 each hash a whole string in one call. The tests then cover lengths near the padding
// edge of the 64-byte block, input fed in pieces, the context left all zero after MD5Final, and
// the order of the bit count's two words.
std::string hex(const unsigned char* d, int n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < n; i++) {
    // High nibble first, then low: a byte 0x7e gives "7e".
    s += digits[d[i] >> 4];
    s += digits[d[i] & 15];
  }
  return s;
}

std::string ours(const std::string& text) {
  MD5_CTX c;
  unsigned char d[16];
  MD5Init(&c);
  MD5Update(&c, reinterpret_cast<const unsigned char*>(text.data()), (uint32_t)text.size());
  MD5Final(d, &c);
  return hex(d, 16);
}

std::string openssl_md5(const std::string& text) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
  // void. EVP_Digest returns 1 on success.
  EXPECT_EQ(1, EVP_Digest(text.data(), text.size(), d, &n, EVP_md5(), nullptr));
  // n is the length EVP reports, which is 16 for MD5.
  return hex(d, (int)n);
}

TEST(Md5, Rfc1321TestSuite) {
  struct {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.digest, ours(c.text)) << '"' << c.text << '"';
}

// Around the padding boundary: from 56 bytes on the length needs a second block.
TEST(Md5, LengthsAroundThePaddingBoundary) {
  // 55 bytes plus the padding byte plus the 8-byte length fill exactly 64 bytes; 56 bytes need a
  // second block. 119 and 120 cross the same edge one block later.
  for (size_t n : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u}) {
    std::string text;
    // '!' plus a value from 0 to 89 keeps each byte between 33 and 122.
    for (size_t i = 0; i < n; i++) text += (char)('!' + (i * 7) % 90);
    EXPECT_EQ(openssl_md5(text), ours(text)) << n << " bytes";
  }
}

TEST(Md5, PiecesGiveTheSameDigestAsOneCall) {
  std::string text;
  // The char cast wraps, so the 1000 bytes vary: 15 full blocks plus 40 bytes.
  for (int i = 0; i < 1000; i++) text += (char)(i * 31 + 7);
  const std::string whole = openssl_md5(text);
  ASSERT_EQ(whole, ours(text));

  // Piece sizes chosen to start and end inside, at and across block boundaries.
  const std::vector<std::vector<size_t>> splits = {
      {1, 63, 64, 65, 0, 127, 128, 552},
      {63, 1, 0, 0, 200, 736},
      {64, 64, 64, 808},
      {3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61, 67, 71, 73, 79, 83, 128},
  };
  // Every split adds up to 1000 and includes zero-length pieces. For example, the last one is the
  // odd primes from 3 to 83 (872) plus 128.
  for (const auto& sizes : splits) {
    MD5_CTX c;
    MD5Init(&c);
    size_t at = 0;
    for (size_t s : sizes) {
      // Stops before the pointer arithmetic could leave the text.
      ASSERT_LE(at + s, text.size());
      MD5Update(&c, reinterpret_cast<const unsigned char*>(text.data()) + at, (uint32_t)s);
      at += s;
    }
    ASSERT_EQ(text.size(), at);
    unsigned char d[16];
    MD5Final(d, &c);
    EXPECT_EQ(whole, hex(d, 16)) << "first piece " << sizes[0];
  }
}

TEST(Md5, FinalZeroesTheWholeContext) {
  MD5_CTX c;
  // A nonzero fill, so any zero byte found afterwards must have been written by MD5Final.
  memset(&c, 0xA5, sizeof c);
  MD5Init(&c);
  MD5Update(&c, reinterpret_cast<const unsigned char*>("leftover bytes"), 14);
  unsigned char d[16];
  MD5Final(d, &c);
  const unsigned char* raw = reinterpret_cast<const unsigned char*>(&c);
  // Covers every byte of the struct, including any padding between its fields.
  for (size_t i = 0; i < sizeof c; i++) ASSERT_EQ(0, raw[i]) << "byte " << i;
}

TEST(Md5, BitCountIsLowWordFirst) {
  MD5_CTX c;
  MD5Init(&c);
  std::string text(100, 'x');
  MD5Update(&c, reinterpret_cast<const unsigned char*>(text.data()), 100);
  // 100 bytes are 800 bits, held in count[0]; the high word count[1] stays 0.
  EXPECT_EQ(800u, c.count[0]);
  EXPECT_EQ(0u, c.count[1]);
}

}  // namespace
