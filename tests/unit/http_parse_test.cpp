// The small parsers and conversions around the HTTP client: reply status, values after
// labels on the status page, centring arithmetic, socket address byte order.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <string>

#include "core/device_info.h"
#include "core/http_client.h"
#include "platform/net.h"

namespace {

// The expected values run as follows. -1 means the reply does not start with "HTTP/1.1" in exact
// case. -2 means only blanks follow it. 0 means success, and "2000" counts as success while "20"
// does not. 1 means a 401 whose exact-case "WWW-Authenticate: Digest" header, found anywhere
// including the body, is followed by both realm and nonce. 2 covers everything else.
TEST(HttpStatus, Classes) {
  const std::string challenge =
      "WWW-Authenticate: Digest realm=\"QOX\", nonce=\"abc\", qop=\"auth\"\r\n\r\n";
  struct {
    std::string reply;
    int expected;
  } cases[] = {
      {"", -1},
      {"HTTP/1.0 200 OK\r\n\r\n", -1},
      {"HTTP/1.0 401 Unauthorized\r\n" + challenge, -1},
      {"http/1.1 200 OK\r\n", -1},
      {"HTTP/1.1", -2},
      {"HTTP/1.1 ", -2},
      {"HTTP/1.1 \t  \t", -2},
      {"HTTP/1.1 200 OK\r\n\r\n<html>", 0},
      {"HTTP/1.1 \t 200 OK\r\n", 0},
      {"HTTP/1.1\t200", 0},
      {"HTTP/1.1 2000", 0},
      {"HTTP/1.1 404 Not Found\r\n\r\n", 2},
      {"HTTP/1.1 500 Internal Server Error\r\n", 2},
      {"HTTP/1.1 20", 2},
      // No separator: the first digit of the code is stepped over.
      {"HTTP/1.1200 OK", 2},
      {"HTTP/1.1401 Unauthorized\r\n" + challenge, 2},
      {"HTTP/1.1 401 Unauthorized\r\n" + challenge, 1},
      {"HTTP/1.1   401 Unauthorized\r\n" + challenge, 1},
      // The search runs through the body too.
      {"HTTP/1.1 401 Unauthorized\r\nContent-Length: 9\r\n\r\n<p>" + challenge, 1},
      {"HTTP/1.1 401 Unauthorized\r\nwww-authenticate: Digest realm=\"r\", nonce=\"n\"\r\n", 2},
      {"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\"\r\n", 2},
      {"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\n", 2},
      {"HTTP/1.1 401 Unauthorized\r\n\r\n", 2},
      // The labels before the header do not count.
      {"HTTP/1.1 401 realm=\"r\" nonce=\"n\"\r\nWWW-Authenticate: Digest\r\n", 2},
  };
  for (const auto& c : cases) {
    // Passing nullptr for the challenge is accepted when only the class is wanted.
    EXPECT_EQ(c.expected, http_status(c.reply.c_str(), nullptr)) << '"' << c.reply << '"';
  }
}

// Classifying reads the challenge for the caller and stores it nowhere.
TEST(HttpStatus, UsableChallengeIsHandedBack) {
  // The realm, nonce and opaque values are copied out of the reply into this caller-owned struct.
  DigestChallenge challenge;
  ASSERT_EQ(1, http_status("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest "
                           "realm=\"QOX\", nonce=\"abc\", opaque=\"o\"\r\n\r\n",
                           &challenge));
  EXPECT_STREQ("QOX", challenge.realm);
  EXPECT_STREQ("abc", challenge.nonce);
  EXPECT_STREQ("o", challenge.opaque);
}

// The label is found by its first case-sensitive occurrence. Text up to the next '>' and any
// further tags are skipped, then text is copied up to the following '<' or the end. There is no
// trimming or decoding, and at most limit characters are copied, so a limit of 4 keeps "0123".
TEST(HtmlField, ValueAfterLabel) {
  struct {
    const char* name;
    const char* text;
    int limit;
    const char* expected;  // nullptr: not found, field unchanged
  } cases[] = {
      {"cell end, next cell, bold tag",
       "<tr><td>Product Name:</td><td><b>88A</b></td></tr>", 127, "88A"},
      {"value then line break", "<td>Product Name:</td><td>88A<br>more</td>", 127, "88A"},
      {"empty cell", "<td>Product Name:</td><td></td>", 127, ""},
      {"text before the first > is skipped", "Product Name: junk<td>88A</td>", 127, "88A"},
      {"value runs to the end of the text", "Product Name:<td>88A", 127, "88A"},
      {"blanks and references kept", "Product Name:</td><td> a&amp;b </td>", 127, " a&amp;b "},
      {"limit", "Product Name:</td><td>0123456789</td>", 4, "0123"},
      {"first occurrence", "Product Name:<td>one</td>Product Name:<td>two</td>", 127, "one"},
      {"label missing", "<td>Model:</td><td>88A</td>", 127, nullptr},
      {"no > after label", "<td>Product Name: 88A", 127, nullptr},
      {"only tags after label", "Product Name:</td><td><b>", 127, ""},
      {"label case matters", "<td>product name:</td><td>88A</td>", 127, nullptr},
  };
  for (const auto& c : cases) {
    char field[128];
    // The "earlier" sentinel shows whether a failed lookup left the field untouched.
    strcpy(field, "earlier");
    char* r = html_field(c.text, "Product Name:", field, c.limit);
    if (c.expected) {
      EXPECT_EQ(field, r) << c.name;
      EXPECT_STREQ(c.expected, field) << c.name;
    } else {
      EXPECT_EQ(nullptr, r) << c.name;
      EXPECT_STREQ("earlier", field) << c.name;
    }
  }
}

TEST(UpdateDeviceInfo, FillsTheFiveFieldsAndKeepsMissingOnes) {
  DeviceInfo info;
  memset(&info, 0, sizeof info);
  strcpy(info.serial_number, "kept serial");
  const std::string long_value(200, 'V');
  std::string page =
      "<table><tr><td>Product Name:</td><td><b>88A</b></td></tr>"
      "<tr><td>MAC Address:</td><td>00:0E:08:12:34:56<br></td></tr>"
      "<tr><td>Software Version:</td><td>" +
      long_value +
      "</td></tr>"
      "<tr><td>Hardware Version:</td><td></td></tr></table>";
  // Only labels present on the page overwrite fields. The 200-character value is cut to its first
  // 127 characters.
  update_device_info(page.c_str(), &info);
  EXPECT_STREQ("88A", info.product_name);
  EXPECT_STREQ("00:0E:08:12:34:56", info.mac_address);
  EXPECT_EQ(long_value.substr(0, 127), info.software_version);
  // A label followed by an empty cell writes "", whereas an absent label, as for the serial
  // number, keeps the old value.
  EXPECT_STREQ("", info.hardware_version);
  EXPECT_STREQ("kept serial", info.serial_number);

  // A later page with only one label changes only that field.
  update_device_info("<td>Serial Number:</td><td>SN42</td>", &info);
  EXPECT_STREQ("88A", info.product_name);
  EXPECT_STREQ("SN42", info.serial_number);
}

TEST(SockAddr, NetworkOrderOnTheWireAndBack) {
  struct {
    uint32_t address;
    uint16_t port;
    const char* dotted;
  } cases[] = {
      {0x7F000002u, 80, "127.0.0.2"},
      {0x7F01007Bu, 23456, "127.1.0.123"},
      {0xEA04080Au, 4810, "234.4.8.10"},
      {0xFFFFFFFFu, 65535, "255.255.255.255"},
      {0, 69, "0.0.0.0"},
  };
  for (const auto& c : cases) {
    SockAddr a;
    // The 0x5A fill exposes any byte that make_sockaddr leaves unwritten.
    memset(&a, 0x5A, sizeof a);
    make_sockaddr(c.address, c.port, &a);
    sockaddr_in in;
    memcpy(&in, a.raw, sizeof in);
    EXPECT_EQ(AF_INET, in.sin_family);
    EXPECT_EQ(c.port, ntohs(in.sin_port));
    char text[INET_ADDRSTRLEN];
    EXPECT_STREQ(c.dotted, inet_ntop(AF_INET, &in.sin_addr, text, sizeof text));
    // The first eight bytes hold the family, port and address. Every byte after them must be zero.
    for (size_t i = 8; i < sizeof a.raw; i++) EXPECT_EQ(0, a.raw[i]) << "padding byte " << i;

    // Preset values of 1 reveal a split that fails to write its outputs.
    uint32_t address = 1;
    uint16_t port = 1;
    split_sockaddr(&a, &address, &port);
    EXPECT_EQ(c.address, address);
    EXPECT_EQ(c.port, port);
    EXPECT_EQ(c.address, net_parse_dotted(c.dotted));
  }
  // Malformed dotted text returns 0xFFFFFFFF.
  EXPECT_EQ(0xFFFFFFFFu, net_parse_dotted("1.2.3.x"));
}

}  // namespace
