// The TFTP wire format on its own: which datagrams the listener takes, the OACK's exact
// bytes and how an image is cut into DATA blocks.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "core/tftp_packet.h"
#include "core/tftp_packet.h"

namespace {

// A byte string from a literal with embedded NULs (the literal's own NUL left out).
#define S(lit) std::string(lit, sizeof(lit) - 1)

// Tests the TFTP packet helpers without any session. tftp_opcode and tftp_is_rrq_for judge
// received datagrams, tftp_ack_block reads ACK numbers, put_be16/get_be16 convert values,
// tftp_build_oack builds the option reply, and the block functions cut an image into DATA packets.
// Datagrams are written as strings with embedded NULs through S, copied into buffers, and checked
// against each case table. cut rebuilds an image from the packets that tftp_build_data produces
// for blocks 1 to tftp_block_count, so lengths, numbering and content can be checked. bytes turns
// a string into a byte vector.
std::vector<unsigned char> bytes(const std::string& s) {
  return std::vector<unsigned char>(s.begin(), s.end());
}

// The only name the listener accepts. The cases show the match is exact: case, the leading slash
// and the length all count.
const char kName[] = "/qox1a2b.bi1";

struct DatagramCase {
  const char* what;
  std::string datagram;
  // The value tftp_opcode reports; 0 when fewer than two bytes arrive.
  int opcode;
  int accepted;  // 1: the listener starts a session
};

TEST(TftpPacket, ListenerTakesOnlyTheRunsReadRequest) {
  using std::string;
  // Opcode 1 (RRQ), most significant byte first.
  const string rrq("\0\1", 2);
  // Literals like "\0" "1468" are split so the escape does not swallow the digits after it:
  // "\01468" would be read as the octal escape \014 followed by "68".
  const DatagramCase cases[] = {
      {"RRQ, right name, octet", rrq + kName + S("\0octet\0"), 1, 1},
      {"RRQ, right name with options", rrq + kName + S("\0octet\0tsize\0" "0\0blksize\0" "1468\0"), 1, 1},
      {"RRQ, right name, nothing behind the NUL", rrq + kName + S("\0"), 1, 1},
      {"RRQ, other case", rrq + "/QOX1A2B.BI1" + S("\0octet\0"), 1, 0},
      {"RRQ, without the slash", rrq + "qox1a2b.bi1" + S("\0octet\0"), 1, 0},
      {"RRQ, name is a prefix", rrq + "/qox1a2b.bi" + S("\0octet\0"), 1, 0},
      {"RRQ, name runs on", rrq + "/qox1a2b.bi10" + S("\0octet\0"), 1, 0},
      {"RRQ, name not NUL-terminated", rrq + kName, 1, 0},
      {"RRQ, empty", rrq, 1, 0},
      {"WRQ for the name", S("\0\2") + kName + S("\0octet\0"), 2, 0},
      {"DATA", S("\0\3\0\1hello"), 3, 0},
      {"ACK", S("\0\4\0\0"), 4, 0},
      {"ERROR", S("\0\5\0\1") + "nope" + S("\0"), 5, 0},
      {"OACK", S("\0\6") + "tsize" + S("\0" "1\0"), 6, 0},
      {"unknown opcode 7", S("\0\7") + kName + S("\0"), 7, 0},
      {"opcode 0x0101 (not 1)", S("\1\1") + kName + S("\0"), 0x0101, 0},
      {"one byte", S("\0"), 0, 0},
      {"empty", string(), 0, 0},
  };
  for (const DatagramCase& c : cases) {
    // Behind the datagram the buffer holds non-NUL bytes, as a reused receive buffer
    // would: a reader that runs past the length would find no terminator there.
    unsigned char buffer[TFTP_PACKET_SIZE];
    memset(buffer, 'x', sizeof buffer);
    memcpy(buffer, c.datagram.data(), c.datagram.size());
    const unsigned char* p = buffer;
    std::string d = c.datagram;
    // The opcode is the first two bytes in big-endian order whatever follows, so "\1\1" gives
    // 0x0101.
    EXPECT_EQ(tftp_opcode(p, (int)d.size()), c.opcode) << c.what;
    // Accepted only for opcode 1 with kName followed by a NUL within the given length. A mode or
    // options after that NUL are not required.
    EXPECT_EQ(tftp_is_rrq_for(p, (int)d.size(), kName), c.accepted) << c.what;
  }
}

TEST(TftpPacket, AckBlockIsReadOnlyFromWholeAcks) {
  const struct {
    std::string datagram;
    int block;
  } cases[] = {
      {S("\0\4\0\0"), 0},
      {S("\0\4\x07\xa3"), 1955},
      {S("\0\4\xff\xff"), 65535},
      {S("\0\4\0\1extra"), 1},
      {S("\0\4\0"), -1},
      {S("\0\3\0\1"), -1},
      {S("\0\5\0\1"), -1},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> d = bytes(c.datagram);
    // Returns -1 for fewer than four bytes or an opcode other than 4. Bytes after the block number
    // are ignored; 0x07a3 gives 1955.
    EXPECT_EQ(tftp_ack_block(d.data(), (int)d.size()), c.block);
  }
}

TEST(TftpPacket, Be16RoundTripsMostSignificantByteFirst) {
  unsigned char b[2];
  for (unsigned v : {0u, 1u, 0x00ffu, 0x0100u, 0x1234u, 0xfffeu, 0xffffu}) {
    put_be16(b, (uint16_t)v);
    // Most significant byte first: 0x1234 is stored as 0x12 then 0x34.
    EXPECT_EQ(b[0], v >> 8);
    EXPECT_EQ(b[1], v & 0xff);
    EXPECT_EQ(get_be16(b), v);
  }
}

TEST(TftpPacket, OackCarriesTsizeAndTimeoutWhateverWasAsked) {
  const struct {
    uint32_t size;
    std::string digits;
  } cases[] = {{0, "0"}, {10, "10"}, {1024, "1024"}, {1000458, "1000458"},
               {33553919, "33553919"}};
  for (const auto& c : cases) {
    unsigned char packet[TFTP_PACKET_SIZE];
    int length = tftp_build_oack(packet, c.size);
    std::string want = S("\0\6tsize\0") + c.digits +
                       S("\0timeout\0" "5\0");
    // The 19 fixed bytes are the opcode (2), "tsize\0" (6), the NUL after the digits (1),
    // "timeout\0" (8) and "5\0" (2).
    EXPECT_EQ(length, 19 + (int)c.digits.size()) << c.size;
    EXPECT_EQ(std::string((const char*)packet, (size_t)length), want) << c.size;
  }
  unsigned char packet[TFTP_PACKET_SIZE];
  // 1000458 has 7 digits, so 19 + 7 = 26.
  EXPECT_EQ(tftp_build_oack(packet, 1000458), 26);
}

// Cuts an image the way the session does and checks each DATA packet and the whole.
struct Layout {
  std::vector<int> lengths;
  std::vector<unsigned char> reassembled;
  // Cleared if any packet's opcode is not DATA or its block number differs from k.
  bool numbers_in_order = true;
};

Layout cut(const std::vector<unsigned char>& image) {
  Layout out;
  uint32_t size = (uint32_t)image.size();
  // The count includes the final short or empty block.
  uint32_t count = tftp_block_count(size);
  for (uint32_t k = 1; k <= count; ++k) {
    unsigned char packet[TFTP_PACKET_SIZE];
    uint32_t length = tftp_block_length(size, k);
    // The uint16_t cast loses nothing here, because the count stays at or below 65535 (see the
    // final check).
    int n = tftp_build_data(packet, (uint16_t)k, image.data() + tftp_block_offset(k), length);
    if (get_be16(packet) != TFTP_DATA || get_be16(packet + 2) != k) out.numbers_in_order = false;
    // n minus the 4-byte header is the payload length.
    out.lengths.push_back(n - 4);
    out.reassembled.insert(out.reassembled.end(), packet + 4, packet + n);
  }
  return out;
}

std::vector<unsigned char> pattern(size_t n) {
  std::vector<unsigned char> v(n + 1);  // one spare so data() is valid for n == 0
  // The i/512 term makes each 512-byte block differ from the one before it, since i*131 alone
  // repeats every 256 bytes.
  for (size_t i = 0; i < n; ++i) v[i] = (unsigned char)(i * 131 + i / 512);
  v.resize(n);
  return v;
}

TEST(TftpPacket, BlockLayouts) {
  {
    Layout l = cut(pattern(10));
    EXPECT_EQ(l.lengths, std::vector<int>({10}));
    EXPECT_EQ(l.reassembled, pattern(10));
  }
  {
    Layout l = cut(pattern(1024));
    EXPECT_EQ(l.lengths, std::vector<int>({512, 512, 0}));  // DATA 3 is 4 bytes, empty
    EXPECT_EQ(l.reassembled, pattern(1024));
    EXPECT_TRUE(l.numbers_in_order);
  }
  {
    Layout l = cut(pattern(1000458));
    // 1000458 is 1954 × 512 + 10, so 1955 blocks, the last one holding 10 bytes.
    ASSERT_EQ(l.lengths.size(), 1955u);
    EXPECT_EQ(l.lengths.back(), 10);
    for (size_t i = 0; i + 1 < l.lengths.size(); ++i) ASSERT_EQ(l.lengths[i], 512) << i;
    EXPECT_EQ(l.reassembled, pattern(1000458));
    EXPECT_TRUE(l.numbers_in_order);
  }
  {
    Layout l = cut(pattern(0));
    // An empty image still sends one empty DATA block.
    EXPECT_EQ(l.lengths, std::vector<int>({0}));
  }
  // 33553919 is 65535 × 512 - 1: 65534 full blocks plus 511 bytes, which makes 65535 blocks.
  EXPECT_EQ(tftp_block_count(33553919), 65535u);
}

}  // namespace
