// The recovery exchange's byte layouts: the request as the device reads it and the reply
// as the confirmation dialog shows it.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "recovery/recovery.h"

namespace {

// Checks the recovery exchange at fixed byte offsets. build_recovery_request fills a request with
// the kind at byte 0, the serial at 8 (20 bytes), a big-endian port at 28–29 and a file name at 32
// (128 bytes), and leaves bytes 4–7 zero. stamp_recovery_request then writes a copy that has the
// magic in those bytes. ReplyFixture lays out a reply whose fields read_recovery_reply turns into
// NUL-terminated DeviceInfo strings and an address. format_mac_hex is tested on its own.
// field_text and all_zero read back fixed-width fields and zero ranges.
std::string field_text(const unsigned char* at, int width) {
  // strnlen stops at width, so a field with no NUL yields exactly width characters and never runs
  // into the next field.
  return std::string(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), width));
}

// Checks the half-open range from..to-1.
bool all_zero(const unsigned char* at, int from, int to) {
  for (int i = from; i < to; i++)
    if (at[i] != 0) return false;
  return true;
}

TEST(RecoveryRequest, LocateCarriesKindAndSerialOnly) {
  unsigned char request[RECOVERY_REQUEST_SIZE];
  memset(request, 0xA5, sizeof request);  // a caller's dirty stack buffer
  // A port and a name are passed anyway, to show that a locate ignores them.
  build_recovery_request(request, RECOVERY_LOCATE, "QX12345", 69, "/qox1a.bin");
  EXPECT_EQ(request[0], 0);
  EXPECT_EQ(field_text(request + 8, 20), "QX12345");
  // "QX12345" fills bytes 8–14, so the rest of the 20-byte serial field (15–27) must be zero
  // rather than the fill.
  EXPECT_TRUE(all_zero(request, 15, 28));
  // A locate request carries no port and no name, whatever the caller passed.
  EXPECT_TRUE(all_zero(request, 28, 160));
  // The magic is the sender's business, not the builder's.
  EXPECT_TRUE(all_zero(request, 4, 8));
}

TEST(RecoveryRequest, StartDownloadCarriesPortInNetworkOrderAndName) {
  struct Case { uint16_t port; unsigned char hi, lo; };
  // The port is written high byte first: 69 becomes 0x00 0x45.
  const Case cases[] = {{69, 0x00, 0x45}, {0x1234, 0x12, 0x34}, {65535, 0xFF, 0xFF}};
  for (const Case& c : cases) {
    unsigned char request[RECOVERY_REQUEST_SIZE];
    build_recovery_request(request, RECOVERY_START_DOWNLOAD, "ABC123", c.port, "/qox7f3a.bin");
    EXPECT_EQ(request[0], 2);
    EXPECT_EQ(request[28], c.hi) << c.port;
    EXPECT_EQ(request[29], c.lo) << c.port;
    EXPECT_EQ(field_text(request + 32, 128), "/qox7f3a.bin");
    // "/qox7f3a.bin" is 12 characters at 32–43, and the name field must be zero from 44 up to 160.
    EXPECT_TRUE(all_zero(request, 32 + 12, 160));
    EXPECT_EQ(field_text(request + 8, 20), "ABC123");
  }
}

TEST(RecoveryRequest, SerialFieldAlwaysEndsInNul) {
  struct Case { const char* typed; const char* sent; };
  const Case cases[] = {
      {"", ""},
      {"1234567890123456789", "1234567890123456789"},    // 19: fits with its NUL
      {"12345678901234567890", "1234567890123456789"},   // 20: cut to 19
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRS"},
  };
  for (const Case& c : cases) {
    unsigned char request[RECOVERY_REQUEST_SIZE];
    // A 0xFF fill exposes any byte that the builder leaves unwritten.
    memset(request, 0xFF, sizeof request);
    build_recovery_request(request, RECOVERY_START_DOWNLOAD, c.typed, 69, "/x");
    // Byte 27 is the serial field's last byte (8 + 20 - 1). It must be NUL even for 20 or more
    // characters, so at most 19 are kept.
    EXPECT_EQ(request[27], 0) << c.typed;
    EXPECT_EQ(field_text(request + 8, 20), c.sent);
    EXPECT_EQ(request[28], 0) << "the serial must not spill into the port";
  }
}

TEST(RecoveryRequest, LongFileNameKeepsItsNul) {
  std::string name = "/" + std::string(200, 'n');
  unsigned char request[RECOVERY_REQUEST_SIZE];
  build_recovery_request(request, RECOVERY_START_DOWNLOAD, "S", 69, name.c_str());
  // Byte 159 is the name field's last byte (32 + 128 - 1). The 201-character name keeps only its
  // first 127 characters.
  EXPECT_EQ(request[159], 0);
  EXPECT_EQ(field_text(request + 32, 128), name.substr(0, 127));
}

TEST(RecoveryRequest, SenderStampsMagicIntoItsOwnCopy) {
  unsigned char request[RECOVERY_REQUEST_SIZE];
  build_recovery_request(request, RECOVERY_START_DOWNLOAD, "ABC123", 0x0102, "/qoxa.bin");
  unsigned char before[RECOVERY_REQUEST_SIZE];
  memcpy(before, request, sizeof before);
  unsigned char copy[RECOVERY_REQUEST_SIZE];
  // Writes into copy and leaves request as it was; the next check compares it with before.
  stamp_recovery_request(request, copy);
  EXPECT_EQ(0, memcmp(request, before, sizeof before)) << "the caller's request changed";
  EXPECT_EQ(0, memcmp(copy + 4, "RECM", 4));
  // Everything but the magic is the caller's.
  EXPECT_EQ(0, memcmp(copy, request, 4));
  // Everything from byte 8 to the end must match.
  EXPECT_EQ(0, memcmp(copy + 8, request + 8, RECOVERY_REQUEST_SIZE - 8));
}

// A reply as a device in recovery mode sends it.
struct ReplyFixture : ::testing::Test {
  unsigned char reply[RECOVERY_REPLY_SIZE];
  DeviceInfo info;
  // Starts nonzero, so AddressZeroIsReadAsZero shows the reader writes 0 rather than leaving the
  // old value.
  uint32_t address = 0xDEADBEEF;

  void SetUp() override {
    memset(reply, 0, sizeof reply);
    memset(&info, 'x', sizeof info);  // earlier values must be replaced, not appended to
    // The first eight bytes hold text that matches none of the expected fields, so a field read
    // from a wrong offset would show up.
    memcpy(reply, "HDRHDRHD", 8);
    put(8, "QX0123456789");
    put(28, "QOX-5102");
    const unsigned char mac[6] = {0x00, 0x0E, 0x08, 0x1A, 0x2B, 0x3C};
    // Six raw bytes at 48–53 that the reader reports as 12 uppercase hex digits.
    memcpy(reply + 48, mac, 6);
    put(54, "3.1.4(rec)");
    put(74, "2.0");
    const unsigned char ip[4] = {127, 0, 0, 2};
    // Bytes 94–97 are read most significant first: 127,0,0,2 becomes 0x7F000002.
    memcpy(reply + 94, ip, 4);
    reply[98] = 0x55;
    reply[99] = 0xAA;
  }
  // Copies without the NUL; the zeroed reply supplies the terminator for any text shorter than its
  // field.
  void put(int at, const char* text) { memcpy(reply + at, text, strlen(text)); }
};

TEST_F(ReplyFixture, FieldsLandInDeviceInfo) {
  read_recovery_reply(reply, &info, &address);
  EXPECT_STREQ(info.serial_number, "QX0123456789");
  EXPECT_STREQ(info.product_name, "QOX-5102");
  EXPECT_STREQ(info.mac_address, "000E081A2B3C");
  EXPECT_STREQ(info.software_version, "3.1.4(rec)");
  EXPECT_STREQ(info.hardware_version, "2.0");
  EXPECT_EQ(address, 0x7F000002u);
}

TEST_F(ReplyFixture, TextsWithoutNulStopAtTheirTwentyBytes) {
  // Every text field full to its last byte: no field may run on into the next one.
  memset(reply + 8, 'S', 20);
  memset(reply + 28, 'P', 20);
  memset(reply + 54, 'W', 20);
  memset(reply + 74, 'H', 20);
  read_recovery_reply(reply, &info, &address);
  // Each DeviceInfo text must hold all 20 characters plus a NUL after them, otherwise the
  // std::string would run on.
  EXPECT_EQ(std::string(info.serial_number), std::string(20, 'S'));
  EXPECT_EQ(std::string(info.product_name), std::string(20, 'P'));
  EXPECT_EQ(std::string(info.software_version), std::string(20, 'W'));
  EXPECT_EQ(std::string(info.hardware_version), std::string(20, 'H'));
}

TEST_F(ReplyFixture, AddressZeroIsReadAsZero) {
  memset(reply + 94, 0, 4);
  read_recovery_reply(reply, &info, &address);
  EXPECT_EQ(address, 0u);
}

TEST(FormatMacHex, UpperCaseTwoDigitsPerByteThenNul) {
  struct Case { std::vector<unsigned char> bytes; const char* text; };
  const Case cases[] = {
      {{}, ""},
      {{0x00}, "00"},
      {{0xFF, 0x0A}, "FF0A"},
      {{0xab, 0xcd, 0xef}, "ABCDEF"},
      {{0x00, 0x0E, 0x08, 0x1A, 0x2B, 0x3C}, "000E081A2B3C"},
  };
  for (const Case& c : cases) {
    char out[32];
    // The '#' fill marks bytes that were not written.
    memset(out, '#', sizeof out);
    format_mac_hex(c.bytes.data(), (int)c.bytes.size(), out);
    EXPECT_STREQ(out, c.text);
    // n bytes give 2n digits and a NUL at index 2n, so index 2n+1 must still be '#'. Empty input
    // writes only the NUL at 0.
    EXPECT_EQ(out[2 * c.bytes.size() + 1], '#') << "wrote past twice the length plus one";
  }
}

}  // namespace
