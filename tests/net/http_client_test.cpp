// The HTTP client over real sockets inside the private namespace: the PC is 127.0.0.1,
// a small device stand-in listens on 127.0.0.2:80, and 127.0.0.3 has nobody listening.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/http_client.h"

// RESPONSE_LIMIT is one below the buffer size, so a reply cut at the limit still has room for its
// terminator: LongReplyIsCutAtTheLimit expects a NUL at index 131071.
enum { RESPONSE_BUFFER_SIZE = 131072, RESPONSE_LIMIT = 131071 };

namespace {

// Loopback addresses in host order: they pass through htonl where a socket is bound and are
// compared after ntohl where an address is read back.
const uint32_t PC = 0x7F000001, DEVICE = 0x7F000002, NOBODY = 0x7F000003;
const char STATUS_PAGE[] =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html><table>"
    "<tr><td>Product Name:</td><td><b>88A</b></td></tr>"
    "<tr><td>Software Version:</td><td>1.0.7</td></tr></table></html>";

// Send reads the request head and then writes reply_; CloseSilently reads the head and closes
// without writing, which the client is expected to report as 0.
enum class Reply { Send, CloseSilently };

// Accepts one connection, reads the request head, answers and closes: the device's way.
class DevicePeer {
 public:
  explicit DevicePeer(Reply how, std::string reply = "") : how_(how), reply_(std::move(reply)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(80);
    a.sin_addr.s_addr = htonl(DEVICE);
    ok_ = bind(listener_, (sockaddr*)&a, sizeof a) == 0 && listen(listener_, 4) == 0;
    if (ok_) thread_ = std::thread([this] { serve(); });
  }
  // Joins before closing the listener so serve() never polls a closed descriptor; if the client
  // never connects, this waits out the 30 s poll.
  ~DevicePeer() {
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }
  bool ok() const { return ok_; }
  // Valid once the client's call returned (the peer closed before that).
  const std::string& request() {
    // Joining makes the accessor wait until serve() has finished writing request_, so the read
    // does not race the thread.
    if (thread_.joinable()) thread_.join();
    return request_;
  }
  uint16_t client_port() {
    if (thread_.joinable()) thread_.join();
    return client_port_;
  }
  uint32_t client_address() {
    if (thread_.joinable()) thread_.join();
    return client_address_;
  }

 private:
  void serve() {
    pollfd p = {listener_, POLLIN, 0};
    // Waits at most 30 s for the one connection it serves; on a timeout request_ stays empty and
    // both client fields stay 0.
    if (poll(&p, 1, 30000) != 1) return;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    int c = accept(listener_, (sockaddr*)&from, &len);
    if (c < 0) return;
    client_port_ = ntohs(from.sin_port);
    client_address_ = ntohl(from.sin_addr.s_addr);
    // The request head ends with an empty line; bounded in size and time.
    char buf[4096];
    // Reads until the head's empty line has arrived: at most 200 reads of up to 4096 bytes, each
    // waiting up to 10 s. A close or a silence ends the loop with whatever has arrived.
    for (int rounds = 0; rounds < 200 && request_.find("\r\n\r\n") == std::string::npos; rounds++) {
      pollfd q = {c, POLLIN, 0};
      if (poll(&q, 1, 10000) != 1) break;
      ssize_t n = recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      request_.append(buf, (size_t)n);
    }
    if (how_ == Reply::Send) {
      size_t sent = 0;
      while (sent < reply_.size()) {
        ssize_t n = send(c, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // the client may stop reading at its limit
        sent += (size_t)n;
      }
    }
    // Closing the accepted socket marks the end of the reply; the listener stays open until the
    // destructor.
    close(c);
  }

  Reply how_;
  std::string reply_;
  int listener_ = -1;
  bool ok_ = false;
  std::thread thread_;
  std::string request_;
  uint16_t client_port_ = 0;
  uint32_t client_address_ = 0;
};

// Binds a TCP socket on each of the PC's ports first..last, so the client finds them held.
bool hold_ports(int first, int last, std::vector<int>* held) {
  // Returns false at the first failing socket or bind; the sockets bound so far are already in
  // held, for the caller to close.
  for (int port = first; port <= last; port++) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(PC);
    if (s < 0 || bind(s, (sockaddr*)&a, sizeof a) != 0) return false;
    held->push_back(s);
  }
  return true;
}

// The client in-process with records of the test's own: no run state, no globals.
class HttpGet : public ::testing::Test {
 protected:
  // Value-initialized per test, so the digest state starts with no user, no nonce and a nonce
  // count of 0.
  DigestAuthState digest{};
  DeviceInfo info{};
  char buffer[RESPONSE_BUFFER_SIZE];
  HttpResult last = HTTP_NO_RESPONSE;
  // Passed to the client as its connection attempts; with the default of 10,
  // RefusedConnectionGivesZeroAfterTenAttempts counts ten SYNs.
  int attempts = 10;

  // The client binds from the PC's first local port and may read up to one byte less than the
  // buffer. The length is copied out whatever the result; after a refused connect it is expected
  // to be 0.
  HttpResult transact(uint32_t device, const char* path, int* length) {
    HttpTransaction t = {{PC, HTTP_FIRST_LOCAL_PORT, device, HTTP_DEVICE_PORT},
                         attempts, path, buffer, RESPONSE_LIMIT, &digest, &info, -1};
    last = http_get(&t);
    *length = t.length;
    return last;
  }
  // The result as the wizard reads it: > 0 answered, 0 no response, -1 credentials.
  int get(uint32_t device, const char* path = "/admin/advanced") {
    int length = 0;
    // Every other result (no response, cannot connect, cannot bind) reads as 0, as the wizard sees
    // it.
    switch (transact(device, path, &length)) {
      case HTTP_ANSWERED: return length;
      case HTTP_CREDENTIALS_NEEDED: return -1;
      default: return 0;
    }
  }
};

TEST_F(HttpGet, UnauthenticatedRequestAndAnsweredReply) {
  DevicePeer peer(Reply::Send, STATUS_PAGE);
  ASSERT_TRUE(peer.ok());
  strcpy(digest.username, "admin");  // a user name alone sends no credentials
  EXPECT_EQ((int)strlen(STATUS_PAGE), get(DEVICE));
  const std::string expected = "GET /admin/advanced HTTP/1.1\r\nHost: 192.168.2.110\r\n\r\n";
  EXPECT_EQ(53u, expected.size());
  EXPECT_EQ(expected, peer.request());
  EXPECT_EQ(PC, peer.client_address());
  // 23456 is the first local port tried; HeldLocalPortMovesToTheNext expects 23457 once it is
  // taken.
  EXPECT_EQ(23456, peer.client_port());
  EXPECT_STREQ(STATUS_PAGE, buffer);
  EXPECT_STREQ("88A", info.product_name);
  EXPECT_STREQ("1.0.7", info.software_version);
  EXPECT_EQ(0u, digest.nonce_count);
}

TEST_F(HttpGet, PathGoesOutUnchanged) {
  DevicePeer peer(Reply::Send, "HTTP/1.1 200 OK\r\n\r\nOK");
  ASSERT_TRUE(peer.ok());
  EXPECT_EQ(21, get(DEVICE, "/admin/upgrade?tftp://127.0.0.1:69/qox1a2b.bi1"));
  EXPECT_EQ("GET /admin/upgrade?tftp://127.0.0.1:69/qox1a2b.bi1 HTTP/1.1\r\n"
            "Host: 192.168.2.110\r\n\r\n",
            peer.request());
}

TEST_F(HttpGet, ChallengeIsStoredAndCredentialsFollow) {
  const char challenge[] =
      "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"QOX\", "
      "nonce=\"5eed\", qop=\"auth\"\r\n\r\n<td>Product Name:</td><td>not taken</td>";
  // A marker value: it survives only if the 401 body's Product Name cell is not read into info.
  strcpy(info.product_name, "earlier");
  {
    DevicePeer peer(Reply::Send, challenge);
    ASSERT_TRUE(peer.ok());
    EXPECT_EQ(-1, get(DEVICE));
  }
  EXPECT_STREQ("earlier", info.product_name);
  EXPECT_STREQ("QOX", digest.realm);
  EXPECT_STREQ("5eed", digest.nonce);
  EXPECT_EQ(0u, digest.nonce_count);

  // With a password every request carries the line, and the count grows each time.
  strcpy(digest.username, "admin");
  strcpy(digest.password, "secret");
  for (unsigned nc = 1; nc <= 2; nc++) {
    DevicePeer peer(Reply::Send, STATUS_PAGE);
    ASSERT_TRUE(peer.ok());
    EXPECT_EQ((int)strlen(STATUS_PAGE), get(DEVICE));
    EXPECT_EQ(nc, digest.nonce_count);
    const std::string& r = peer.request();
    const std::string head = "GET /admin/advanced HTTP/1.1\r\nHost: 192.168.2.110\r\n"
                             "Authorization: Digest username=\"admin\",realm=\"QOX\",nonce=\"5eed\","
                             "uri=\"\",algorithm=\"\",response=\"";
    EXPECT_EQ(head, r.substr(0, head.size()));
    char nc_text[32];
    // The count is expected as nine zero-padded hex digits; with nc = 2 that is
    // ",qop=auth,nc=000000002,cnonce=\"".
    snprintf(nc_text, sizeof nc_text, ",qop=auth,nc=%09x,cnonce=\"", nc);
    EXPECT_NE(std::string::npos, r.find(nc_text)) << r;
    EXPECT_EQ("\"\r\n\r\n", r.substr(r.size() - 5));
    // Four newlines: the request line, Host, Authorization and the empty line.
    EXPECT_EQ(4, std::count(r.begin(), r.end(), '\n')) << r;  // no other header lines
  }
  EXPECT_STREQ("88A", info.product_name);
}

TEST_F(HttpGet, RepliesThatAreNotChallengesCount) {
  struct {
    const char* name;
    std::string reply;
  } cases[] = {
      {"401 over HTTP/1.0",
       "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\", nonce=\"n\"\r\n\r\n"},
      {"401 without nonce",
       "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\"\r\n\r\n"
       "<td>Serial Number:</td><td>SN1</td>"},
      {"404", "HTTP/1.1 404 Not Found\r\n\r\n<td>Product Name:</td><td>X9</td>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DevicePeer peer(Reply::Send, c.reply);
    ASSERT_TRUE(peer.ok());
    EXPECT_EQ((int)c.reply.size(), get(DEVICE));
  }
  EXPECT_STREQ("SN1", info.serial_number);
  EXPECT_STREQ("X9", info.product_name);
}

TEST_F(HttpGet, LongReplyIsCutAtTheLimit) {
  std::string reply = "HTTP/1.1 200 OK\r\n\r\n";
  // Ends about 9000 bytes past the limit; the cycling letters make a shifted or partial copy show
  // up in the memcmp.
  for (size_t i = 0; reply.size() < 131071u + 9000u; i++) reply += (char)('a' + i % 26);
  DevicePeer peer(Reply::Send, reply);
  ASSERT_TRUE(peer.ok());
  // The result is the limit, not the reply's size; the peer's remaining sends may fail once the
  // client stops reading.
  EXPECT_EQ(131071, get(DEVICE));
  EXPECT_EQ('\0', buffer[131071]);
  EXPECT_EQ(0, memcmp(reply.data(), buffer, 131071));
}

TEST_F(HttpGet, PeerClosingWithoutReplyGivesZero) {
  strcpy(info.product_name, "earlier");
  DevicePeer peer(Reply::CloseSilently);
  ASSERT_TRUE(peer.ok());
  EXPECT_EQ(0, get(DEVICE));
  EXPECT_STREQ("earlier", info.product_name);
}

TEST_F(HttpGet, HeldLocalPortMovesToTheNext) {
  int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(23456);
  a.sin_addr.s_addr = htonl(PC);
  ASSERT_EQ(0, bind(holder, (sockaddr*)&a, sizeof a));
  DevicePeer peer(Reply::Send, STATUS_PAGE);
  ASSERT_TRUE(peer.ok());
  EXPECT_LT(0, get(DEVICE));
  EXPECT_EQ(23457, peer.client_port());
  close(holder);
}

// 100 ports held: the 101st and last try, 23556, still gets its connection.
TEST_F(HttpGet, LastOfTheBindTriesIsUsed) {
  std::vector<int> held;
  // 23456..23555 inclusive is 100 ports, leaving only 23556.
  ASSERT_TRUE(hold_ports(23456, 23555, &held));
  DevicePeer peer(Reply::Send, STATUS_PAGE);
  ASSERT_TRUE(peer.ok());
  EXPECT_LT(0, get(DEVICE));
  EXPECT_EQ(23556, peer.client_port());
  for (int s : held) close(s);
}

// Counts the connection attempts as SYN segments seen on loopback (a raw socket only
// listens; it exists only inside the namespace).
TEST_F(HttpGet, RefusedConnectionGivesZeroAfterTenAttempts) {
  // A non-blocking raw TCP socket receives a copy of each TCP segment on loopback; without
  // permission to open one, the test is skipped.
  int raw = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
  if (raw < 0) GTEST_SKIP() << "no raw socket to count attempts";
  EXPECT_EQ(0, get(NOBODY));
  int syns = 0;
  unsigned char packet[2048];
  for (int i = 0; i < 1000; i++) {
    pollfd p = {raw, POLLIN, 0};
    if (poll(&p, 1, 200) != 1) break;
    ssize_t n = recv(raw, packet, sizeof packet, 0);
    if (n < (ssize_t)(sizeof(iphdr) + sizeof(tcphdr))) continue;
    const iphdr* ip = (const iphdr*)packet;
    // The TCP header starts after ihl 32-bit words, which skips any IP options.
    const tcphdr* tcp = (const tcphdr*)(packet + ip->ihl * 4);
    if (ntohl(ip->daddr) == NOBODY && ntohs(tcp->dest) == 80 && tcp->syn && !tcp->ack) syns++;
  }
  close(raw);
  EXPECT_EQ(10, syns);
  EXPECT_EQ(HTTP_CANNOT_CONNECT, last);
}

// What the PC cannot do comes back as a result, whatever the program then makes of it.
TEST_F(HttpGet, FailuresAreReturnedResults) {
  // A single attempt keeps the refused connection short; length starts at -1 so that its reset to
  // 0 is visible.
  attempts = 1;
  int length = -1;
  EXPECT_EQ(HTTP_CANNOT_CONNECT, transact(NOBODY, "/admin/advanced", &length));
  EXPECT_EQ(0, length);

  std::vector<int> held;
  // 101 ports, 23456..23556: every port the client tries, so binding fails whatever the attempts.
  ASSERT_TRUE(hold_ports(23456, 23556, &held));
  attempts = 10;
  EXPECT_EQ(HTTP_CANNOT_BIND, transact(DEVICE, "/admin/advanced", &length));
  for (int s : held) close(s);
}

}  // namespace
