// Test peer for qoxsim's recovery responder: builds one recovery request by hand, sends it
// to 234.4.8.10:4810 from 127.0.0.1:4811 and checks what comes back.
//   sim_recovery_probe [--kind K] [--serial S] [--magic XXXX] [--length N] [--port P]
//                      [--name NAME] [--expect-none | --expect F=V ...] [--serve FILE]
//                      [--timeout-ms N]
// --expect F=V checks a reply field: serial, product, mac (12 hex digits), software,
// hardware, address (dotted). --serve FILE (kind 2): act as the PC's TFTP server on port P
// of 127.0.0.1, joined to the group, and deliver FILE the way the recovery path does: OACK
// and DATA to the group at the device's port, ACKs only from the device's own address.
// Exit 0 when every expectation held, 1 otherwise. Every wait is bounded.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {
const uint32_t kGroup = 0xEA04080A;  // 234.4.8.10

sockaddr_in addr(uint32_t a, uint16_t p) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(p);
  sa.sin_addr.s_addr = htonl(a);
  return sa;
}

long recv_wait(int fd, unsigned char* buf, size_t cap, sockaddr_in* from, int ms) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return 0;
  socklen_t sl = sizeof *from;
  return recvfrom(fd, buf, cap, 0, reinterpret_cast<sockaddr*>(from), &sl);
}

std::string text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), 20)); }

int fail(const std::string& why) {
  std::fprintf(stderr, "sim_recovery_probe: FAIL %s\n", why.c_str());
  return 1;
}

// The recovery path's server side, reduced to what the test needs.
// Bound and joined before the start-download request goes out, as the PC's listener is.
int open_server(uint16_t port) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in me = addr(0x7F000001, port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) return -1;
  ip_mreq mr{};
  mr.imr_multiaddr.s_addr = htonl(kGroup);
  mr.imr_interface.s_addr = htonl(0x7F000001);
  setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mr, sizeof mr);
  return fd;
}

int serve(int fd, const std::string& path, const std::string& name, uint32_t device) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  std::string img = ss.str();
  unsigned char buf[1500];
  sockaddr_in from{};
  long n = recv_wait(fd, buf, sizeof buf, &from, 10000);
  if (n < 4 || buf[1] != 1) return fail("no RRQ within 10 s");
  std::string got(reinterpret_cast<char*>(buf) + 2);
  if (got != name) return fail("RRQ for '" + got + "', wanted '" + name + "'");
  if (ntohl(from.sin_addr.s_addr) != device) return fail("RRQ not from the device's own address");
  uint16_t dport = ntohs(from.sin_port);
  sockaddr_in group = addr(kGroup, dport);
  std::printf("rrq from %s:%u name %s\n", inet_ntoa(from.sin_addr), dport, got.c_str());
  size_t blocks = img.size() / 512 + 1;
  for (size_t k = 0; k <= blocks; ++k) {
    std::string pkt;
    if (k == 0) {
      pkt = std::string("\0\6tsize\0", 8) + std::to_string(img.size()) + '\0' + "timeout" + '\0' + "5" + '\0';
    } else {
      size_t off = (k - 1) * 512, len = std::min<size_t>(512, img.size() - off);
      pkt = std::string("\0\3", 2) + char(k >> 8) + char(k & 255) + img.substr(off, len);
    }
    bool acked = false;
    for (int tries = 0; tries < 50 && !acked; ++tries) {
      sendto(fd, pkt.data(), pkt.size(), 0, reinterpret_cast<sockaddr*>(&group), sizeof group);
      auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
      while (!acked && std::chrono::steady_clock::now() < end) {
        sockaddr_in src{};
        long m = recv_wait(fd, buf, sizeof buf, &src, 50);
        if (m >= 4 && buf[1] == 4 && ntohl(src.sin_addr.s_addr) == device && ntohs(src.sin_port) == dport &&
            ((buf[2] << 8) | buf[3]) == static_cast<int>(k & 0xffff))
          acked = true;
      }
    }
    if (!acked) return fail("no ACK for block " + std::to_string(k));
  }
  std::printf("served %zu bytes in %zu blocks\n", img.size(), blocks);
  close(fd);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  int kind = 0, length = 160, timeout_ms = 3000, port = 0;
  std::string serial = "QX0000123456", magic = "RECM", name, serve_file;
  bool expect_none = false;
  std::map<std::string, std::string> expect;
  for (int k = 1; k < argc; ++k) {
    std::string a = argv[k];
    std::string v = k + 1 < argc ? argv[k + 1] : "";
    if (a == "--expect-none") { expect_none = true; continue; }
    ++k;
    if (a == "--kind") kind = std::atoi(v.c_str());
    else if (a == "--serial") serial = v;
    else if (a == "--magic") magic = v;
    else if (a == "--length") length = std::atoi(v.c_str());
    else if (a == "--port") port = std::atoi(v.c_str());
    else if (a == "--name") name = v;
    else if (a == "--serve") serve_file = v;
    else if (a == "--timeout-ms") timeout_ms = std::atoi(v.c_str());
    else if (a == "--expect") expect[v.substr(0, v.find('='))] = v.substr(v.find('=') + 1);
    else return fail("unknown flag " + a);
  }
  std::vector<unsigned char> req(std::max(length, 160), 0);
  req[0] = static_cast<unsigned char>(kind);
  std::memcpy(&req[4], magic.data(), std::min<size_t>(4, magic.size()));
  std::memcpy(&req[8], serial.data(), std::min<size_t>(20, serial.size()));
  req[28] = static_cast<unsigned char>(port >> 8);
  req[29] = static_cast<unsigned char>(port & 255);
  std::memcpy(&req[32], name.data(), std::min<size_t>(128, name.size()));

  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in me = addr(0x7F000001, 4811);
  if (bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) return fail("bind 127.0.0.1:4811");
  int tftp_fd = -1;
  if (!serve_file.empty() && (tftp_fd = open_server(static_cast<uint16_t>(port))) < 0) return fail("bind TFTP port");
  sockaddr_in to = addr(kGroup, 4810);
  if (sendto(fd, req.data(), length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) != length) return fail("send");

  unsigned char buf[2048];
  sockaddr_in from{};
  long n = recv_wait(fd, buf, sizeof buf, &from, timeout_ms);
  if (expect_none) {
    if (n > 0) return fail("got a reply of " + std::to_string(n) + " bytes where none was due");
    std::printf("no reply, as expected\n");
    return 0;
  }
  if (n != 100) return fail(n <= 0 ? "no reply" : "reply of " + std::to_string(n) + " bytes");
  char mac[13];
  for (int k = 0; k < 6; ++k) std::snprintf(mac + 2 * k, 3, "%02X", buf[48 + k]);
  char ip[20];
  std::snprintf(ip, sizeof ip, "%u.%u.%u.%u", buf[94], buf[95], buf[96], buf[97]);
  std::map<std::string, std::string> got = {{"serial", text(buf + 8)},    {"product", text(buf + 28)},
                                            {"mac", mac},                  {"software", text(buf + 54)},
                                            {"hardware", text(buf + 74)}, {"address", ip}};
  for (auto& kv : got) std::printf("%s=%s\n", kv.first.c_str(), kv.second.c_str());
  int rc = 0;
  for (auto& kv : expect)
    if (got[kv.first] != kv.second) rc = fail(kv.first + " is '" + got[kv.first] + "', wanted '" + kv.second + "'");
  if (rc == 0 && !serve_file.empty()) rc = serve(tftp_fd, serve_file, name, ntohl(from.sin_addr.s_addr));
  close(fd);
  return rc;
}
