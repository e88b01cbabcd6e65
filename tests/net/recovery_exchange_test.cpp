// send_recovery_request over real sockets in the private namespace, against a small
// device stand-in that answers each request with a scripted list of datagrams.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "wizard/app_state.h"
#include "platform/clock.h"
#include "recovery/recovery.h"

// The error box, as the exchange would show it; recorded instead.
static std::mutex g_boxes_lock;
static std::vector<std::pair<std::string, std::string>> g_boxes;
void show_error_box(const char* message, const char* caption) {
  std::lock_guard<std::mutex> hold(g_boxes_lock);
  g_boxes.emplace_back(message, caption ? caption : "");
}

namespace {

const uint32_t kPc = 0x7F000001;  // 127.0.0.1

sockaddr_in addr(uint32_t host_order, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(host_order);
  a.sin_port = htons(port);
  return a;
}

std::vector<unsigned char> reply_bytes(size_t length, unsigned char fill) {
  std::vector<unsigned char> d(length, fill);
  return d;
}

// Listens on the group, port 4810, like a device in recovery mode. For the n-th request
// (0-based) it sends the datagrams in script[n], each either back to the sender or to the
// group's port 4811.
struct Device {
  struct Out { std::vector<unsigned char> bytes; bool to_group; };
  std::vector<std::vector<Out>> script;
  std::vector<std::vector<unsigned char>> requests;
  std::vector<uint16_t> source_ports;
  std::mutex lock;
  std::atomic<bool> stop{false};
  std::thread thread;
  int fd = -1;

  void start() {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local = addr(0, RECOVERY_DEVICE_PORT);
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local)) << errno;
    ip_mreq m{};
    m.imr_multiaddr.s_addr = inet_addr(RECOVERY_GROUP);
    m.imr_interface.s_addr = htonl(kPc);
    ASSERT_EQ(0, setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m)) << errno;
    thread = std::thread([this] { run(); });
  }
  void run() {
    // Bounded: ends when asked, or after 60 s of real time at the latest.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!stop && std::chrono::steady_clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      unsigned char buf[512];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n < 0) continue;
      size_t index;
      {
        std::lock_guard<std::mutex> hold(lock);
        requests.emplace_back(buf, buf + n);
        source_ports.push_back(ntohs(from.sin_port));
        index = requests.size() - 1;
      }
      if (index >= script.size()) continue;
      for (const Out& o : script[index]) {
        sockaddr_in to = o.to_group ? addr(ntohl(inet_addr(RECOVERY_GROUP)), RECOVERY_LOCAL_PORT)
                                    : from;
        sendto(fd, o.bytes.data(), o.bytes.size(), 0, reinterpret_cast<sockaddr*>(&to),
               sizeof to);
      }
    }
  }
  size_t request_count() {
    std::lock_guard<std::mutex> hold(lock);
    return requests.size();
  }
  ~Device() {
    stop = true;
    if (thread.joinable()) thread.join();
    if (fd >= 0) close(fd);
  }
};

class RecoveryExchange : public ::testing::Test {
 protected:
  unsigned char request[RECOVERY_REQUEST_SIZE];
  unsigned char reply[RECOVERY_REPLY_SIZE];

  void SetUp() override {
    // 10x: the 500 ms polls last 50 ms, long enough for a loaded machine's device thread
    // to answer within an attempt, short enough that 12.5 s become 1.25 s.
    clock_set_speed(10);
    build_recovery_request(request, RECOVERY_LOCATE, "QX1234", 0, nullptr);
    memset(reply, 0xEE, sizeof reply);
    std::lock_guard<std::mutex> hold(g_boxes_lock);
    g_boxes.clear();
  }
  void TearDown() override { close_recovery_socket(); }
  std::vector<std::pair<std::string, std::string>> boxes() {
    std::lock_guard<std::mutex> hold(g_boxes_lock);
    return g_boxes;
  }
};

TEST_F(RecoveryExchange, UnicastReplyIsTakenAndRequestCarriesMagic) {
  Device device;
  device.script = {{{reply_bytes(100, 0x42), false}}};
  device.start();
  ASSERT_TRUE(send_recovery_request(request, reply, kPc));
  EXPECT_EQ(reply_bytes(100, 0x42), std::vector<unsigned char>(reply, reply + 100));
  ASSERT_EQ(device.request_count(), 1u);
  const std::vector<unsigned char>& got = device.requests[0];
  ASSERT_EQ(got.size(), 160u);
  EXPECT_EQ(std::string(got.begin() + 4, got.begin() + 8), "RECM");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data()) + 8), "QX1234");
  EXPECT_EQ(device.source_ports[0], RECOVERY_LOCAL_PORT);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(RecoveryExchange, ReplyAddressedToTheGroupArrives) {
  // The socket must hear the group itself, not only its own unicast address.
  Device device;
  device.script = {{{reply_bytes(100, 0x17), true}}};
  device.start();
  ASSERT_TRUE(send_recovery_request(request, reply, kPc));
  EXPECT_EQ(reply[0], 0x17);
  EXPECT_EQ(device.request_count(), 1u);
}

TEST_F(RecoveryExchange, WrongLengthsAndLoopedRequestAreSkipped) {
  Device device;
  device.script = {{{reply_bytes(160, 0x01), true},  // a request looped back by the group
                    {reply_bytes(99, 0x02), false},
                    {reply_bytes(101, 0x03), false},
                    {reply_bytes(400, 0x04), true},
                    {reply_bytes(100, 0x05), false}}};
  device.start();
  ASSERT_TRUE(send_recovery_request(request, reply, kPc));
  EXPECT_EQ(reply_bytes(100, 0x05), std::vector<unsigned char>(reply, reply + 100));
}

TEST_F(RecoveryExchange, SilentDeviceGetsFiveRequestsThenFalse) {
  Device device;
  device.start();
  EXPECT_FALSE(send_recovery_request(request, reply, kPc));
  EXPECT_EQ(device.request_count(), 5u);
  EXPECT_TRUE(boxes().empty()) << "a miss is told by the caller, not here";
}

TEST_F(RecoveryExchange, ReplyToTheFifthRequestStillCounts) {
  Device device;
  device.script = {{}, {}, {}, {}, {{reply_bytes(100, 0x33), false}}};
  device.start();
  ASSERT_TRUE(send_recovery_request(request, reply, kPc));
  EXPECT_EQ(reply[99], 0x33);
  EXPECT_EQ(device.request_count(), 5u);
}

TEST_F(RecoveryExchange, SecondCallKeepsTheFirstSocket) {
  Device device;
  device.script = {{{reply_bytes(100, 0x10), false}}, {{reply_bytes(100, 0x20), false}}};
  device.start();
  ASSERT_TRUE(send_recovery_request(request, reply, kPc));
  // An address of no interface here: a fresh set-up would fail to join on it.
  unsigned char second[RECOVERY_REQUEST_SIZE];
  build_recovery_request(second, RECOVERY_START_DOWNLOAD, "QX1234", 69, "/qoxa.bin");
  ASSERT_TRUE(send_recovery_request(second, reply, 0x0A090909));
  EXPECT_EQ(reply[0], 0x20);
  ASSERT_EQ(device.request_count(), 2u);
  EXPECT_EQ(device.source_ports[1], RECOVERY_LOCAL_PORT);
  EXPECT_EQ(device.requests[1][0], RECOVERY_START_DOWNLOAD);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(RecoveryExchange, PortTakenShowsBindErrorAndLeavesNoSocket) {
  int blocker = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in local = addr(0, RECOVERY_LOCAL_PORT);
  ASSERT_EQ(0, bind(blocker, reinterpret_cast<sockaddr*>(&local), sizeof local));
  Device device;
  device.script = {{{reply_bytes(100, 0x44), false}}};
  device.start();
  EXPECT_FALSE(send_recovery_request(request, reply, kPc));
  auto shown = boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, "Binding socket failed! Error: " + std::to_string(EADDRINUSE));
  EXPECT_EQ(shown[0].second, "Error");
  EXPECT_EQ(device.request_count(), 0u);
  // Nothing was kept: once the port is free the next call sets the socket up afresh.
  close(blocker);
  EXPECT_TRUE(send_recovery_request(request, reply, kPc));
  EXPECT_EQ(reply[0], 0x44);
}

TEST_F(RecoveryExchange, JoinOnAnAddressOfNoInterfaceFails) {
  EXPECT_FALSE(send_recovery_request(request, reply, 0x0A090909));
  auto shown = boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first.rfind("setsockopt failed! Error: ", 0), 0u) << shown[0].first;
  EXPECT_EQ(shown[0].second, "Error");
  // The port was given back with the socket.
  int probe = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in local = addr(0, RECOVERY_LOCAL_PORT);
  EXPECT_EQ(0, bind(probe, reinterpret_cast<sockaddr*>(&local), sizeof local));
  close(probe);
}

}  // namespace
