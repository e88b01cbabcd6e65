// The TFTP server's state machine alone, on a clock the test turns by hand: which packet
// goes out when, for every kind of datagram, and when a silence re-sends or ends the
// transfer. No socket, no thread.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/quick_read.h"
#include "core/tftp_server.h"

namespace {

const uint32_t kPc = 0x7F000001, kDevice = 0x7F000002, kGroup = 0xEA04080A;
const uint16_t kPort = 3001;
const char kName[] = "/qox3f2a.bi1";

std::vector<unsigned char> rrq(const char* name) {
  std::vector<unsigned char> p = {0, 1};
  p.insert(p.end(), name, name + strlen(name) + 1);
  const char mode[] = "octet";
  p.insert(p.end(), mode, mode + sizeof mode);
  return p;
}

std::vector<unsigned char> ack(int block) {
  return {0, 4, (unsigned char)(block >> 8), (unsigned char)block};
}

// A server plus a log of what it sent and when, driven the way the socket loop does:
// the time first, then each datagram.
struct Machine {
  std::vector<unsigned char> image;
  TftpServer server;
  struct Sent {
    uint32_t at;
    int opcode;
    int block;
    int length;
    uint32_t address;
  };
  std::vector<Sent> sent;

  Machine(size_t size, int tick_limit, uint32_t group = 0) : image(size) {
    for (size_t i = 0; i < size; i++) image[i] = (unsigned char)(i * 7 + 3);
    TftpServerConfig config = {kName, image.data(), (uint32_t)size, group, tick_limit};
    tftp_server_init(&server, &config);
  }
  void collect(uint32_t now) {
    if (server.out_length <= 0) return;
    const unsigned char* o = server.out;
    int opcode = (o[0] << 8) | o[1];
    int block = opcode == 3 ? ((o[2] << 8) | o[3]) : 0;
    sent.push_back({now, opcode, block, server.out_length, server.out_address});
  }
  void at(uint32_t now) {
    tftp_server_time(&server, now);
    collect(now);
  }
  void receive(const std::vector<unsigned char>& d, uint32_t now, uint32_t address = kDevice,
               uint16_t port = kPort) {
    tftp_server_datagram(&server, d.data(), (int)d.size(), address, port, now);
    collect(now);
  }
  // Advances 1 ms at a time up to `until`, calling `each` before the time is told.
  template <typename F>
  void run_until(uint32_t from, uint32_t until, F each) {
    for (uint32_t t = from; t <= until && !tftp_server_finished(&server); t++) {
      each(t);
      at(t);
    }
  }
};

TEST(TftpMachine, WaitsOnlyForTheRunsReadRequest) {
  Machine m(1024, 30);
  const std::vector<std::vector<unsigned char>> ignored = {
      rrq("/QOX3F2A.BI1"), rrq("qox3f2a.bi1"), rrq("/qox3f2a.bi"), {0, 2, '/', 0},
      ack(0), {0, 3, 0, 1, 9}, {0, 5, 0, 1, 'x', 0}, {0}, {}, {0, 1, '/', 'q'},
  };
  for (const auto& d : ignored) m.receive(d, 5);
  EXPECT_TRUE(m.sent.empty());
  EXPECT_EQ(TFTP_WAITING_FOR_RRQ, m.server.state);
  EXPECT_EQ(-1, tftp_server_wait_ms(&m.server, 5));
  m.at(100000);  // no time-out while waiting: only Cancel ends that
  EXPECT_EQ(TFTP_WAITING_FOR_RRQ, m.server.state);

  // Any sender will do; the transfer then talks to it alone.
  m.receive(rrq(kName), 10, 0x7F000009, 4444);
  ASSERT_EQ(1u, m.sent.size());
  EXPECT_EQ(6, m.sent[0].opcode);
  EXPECT_EQ(0x7F000009u, m.sent[0].address);
  EXPECT_EQ(4444, m.server.out_port);
  EXPECT_EQ(TFTP_OACK_OUTSTANDING, m.server.state);
}

// Block layout and lock-step: one packet out per accepted ACK, the last one short (or
// empty when the size is a multiple of 512).
TEST(TftpMachine, LockStepBlocksForEachImageSize) {
  struct {
    size_t size;
    std::vector<int> lengths;  // DATA packet lengths, 4-byte header included
  } cases[] = {
      {0, {4}}, {10, {14}}, {511, {515}}, {512, {516, 4}}, {1024, {516, 516, 4}},
      {1300, {516, 516, 280}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Machine m(c.size, 30);
    m.receive(rrq(kName), 0);
    for (size_t k = 0; k <= c.lengths.size(); k++) m.receive(ack((int)k), 1 + (uint32_t)k);
    ASSERT_EQ(c.lengths.size() + 1, m.sent.size());
    EXPECT_EQ(6, m.sent[0].opcode);
    for (size_t k = 0; k < c.lengths.size(); k++) {
      EXPECT_EQ(3, m.sent[k + 1].opcode);
      EXPECT_EQ((int)k + 1, m.sent[k + 1].block);
      EXPECT_EQ(c.lengths[k], m.sent[k + 1].length);
    }
    EXPECT_EQ(TFTP_DONE, m.server.state);
    EXPECT_EQ(c.size, m.server.bytes_acknowledged);
    // The last DATA (still in the packet buffer) carries the image's last bytes.
    size_t tail = c.size % 512;
    if (tail > 0) EXPECT_EQ(0, memcmp(m.server.out + 4, m.image.data() + (c.size - tail), tail));
  }
}

TEST(TftpMachine, RecoverySendsToTheGroupButHearsTheDevice) {
  Machine m(600, 300, kGroup);
  m.receive(rrq(kName), 0);
  EXPECT_EQ(kGroup, m.sent.back().address);
  m.receive(ack(0), 1, kGroup, kPort);  // the group is not the device
  EXPECT_EQ(1u, m.sent.size());
  m.receive(ack(0), 2);
  ASSERT_EQ(2u, m.sent.size());
  EXPECT_EQ(kGroup, m.sent.back().address);
  EXPECT_EQ(kPort, m.server.out_port);
}

// Silence on the program clock: when re-sends go out and when the transfer gives up,
// with nothing arriving, with a stray datagram every millisecond (another port, another
// address, the device's ERROR, a repeated RRQ), and with a duplicate ACK now and then.
TEST(TftpMachine, SilenceResendsEvery100msAndEndsAfterTheTickLimit) {
  enum Noise { NONE, OTHER_PORT, OTHER_ADDRESS, ERROR_PACKET, REPEATED_RRQ, DUPLICATE_ACK };
  struct {
    const char* name;
    int tick_limit;
    bool in_block;  // silence while a DATA block is out (else the OACK)
    Noise noise;
  } cases[] = {
      {"OACK, fwpush limit", 30, false, NONE},
      {"OACK, fwrescue limit", 300, false, NONE},
      {"block, fwpush limit", 30, true, NONE},
      {"strays from another port", 30, true, OTHER_PORT},
      {"strays from another address", 30, false, OTHER_ADDRESS},
      {"ERROR from the device", 30, true, ERROR_PACKET},
      {"repeated RRQ", 300, false, REPEATED_RRQ},
      {"duplicate ACK of the block before", 30, true, DUPLICATE_ACK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m(5000, c.tick_limit);
    m.receive(rrq(kName), 1000);
    uint32_t start = 1000;
    int outstanding_block = 0;
    if (c.in_block) {
      m.receive(ack(0), 1010);
      m.receive(ack(1), 1020);
      start = 1020;
      outstanding_block = 2;
    }
    size_t before = m.sent.size();
    m.run_until(start + 1, start + 400 * 1000, [&](uint32_t t) {
      switch (c.noise) {
        case NONE: break;
        case OTHER_PORT: m.receive(ack(outstanding_block), t, kDevice, kPort + 1); break;
        case OTHER_ADDRESS: m.receive(ack(outstanding_block), t, 0x7F000005, kPort); break;
        case ERROR_PACKET: m.receive({0, 5, 0, 0, 'n', 'o', 0}, t); break;
        case REPEATED_RRQ: m.receive(rrq(kName), t); break;
        case DUPLICATE_ACK:
          if (t % 7 == 0) m.receive(ack(outstanding_block - 1), t);
          break;
      }
    });
    ASSERT_EQ(TFTP_TIMED_OUT, m.server.state);
    // tick_limit - 1 re-sends, one every 100 ms, each the outstanding packet again.
    ASSERT_EQ((size_t)c.tick_limit - 1, m.sent.size() - before);
    for (size_t i = before; i < m.sent.size(); i++) {
      EXPECT_EQ(start + 100 * (i - before + 1), m.sent[i].at);
      EXPECT_EQ(c.in_block ? 3 : 6, m.sent[i].opcode);
      EXPECT_EQ(outstanding_block, m.sent[i].block);
    }
    EXPECT_EQ(c.in_block ? 2u : 0u, m.server.block_counter);
  }
}

TEST(TftpMachine, TimesOutAtTheLimitAndNotBefore) {
  for (int limit : {30, 300}) {
    SCOPED_TRACE(limit);
    Machine m(100, limit);
    m.receive(rrq(kName), 0);
    uint32_t end = 100u * (uint32_t)limit;
    m.run_until(1, end - 1, [](uint32_t) {});
    EXPECT_EQ(TFTP_OACK_OUTSTANDING, m.server.state);
    m.at(end);
    EXPECT_EQ(TFTP_TIMED_OUT, m.server.state);
    EXPECT_EQ(-1, tftp_server_wait_ms(&m.server, end));
  }
}

// An accepted ACK starts the count again; the re-send follows the new packet's own send.
TEST(TftpMachine, AcceptedAckResetsTheSilence) {
  Machine m(2000, 30);
  m.receive(rrq(kName), 0);
  m.run_until(1, 2950, [](uint32_t) {});  // 29 re-sends of the OACK, one short of giving up
  ASSERT_EQ(TFTP_OACK_OUTSTANDING, m.server.state);
  m.receive(ack(0), 2950);
  EXPECT_EQ(3, m.sent.back().opcode);
  EXPECT_EQ(0, m.server.ticks);
  EXPECT_EQ(100, tftp_server_wait_ms(&m.server, 2950));
  EXPECT_EQ(40, tftp_server_wait_ms(&m.server, 3010));
  m.at(3049);
  EXPECT_EQ(2950u, m.sent.back().at);
  m.at(3050);
  EXPECT_EQ(3050u, m.sent.back().at);
  EXPECT_EQ(1, m.sent.back().block);
}

// The clock may wrap between two sends: the silence is measured across it.
TEST(TftpMachine, SilenceAcrossTheClockWrap) {
  Machine m(100, 30);
  const uint32_t near_end = 0xFFFFFFC0u;
  m.receive(rrq(kName), near_end);
  m.at(near_end + 99);
  EXPECT_EQ(1u, m.sent.size());
  m.at(near_end + 100);  // wrapped to 0x24
  EXPECT_EQ(2u, m.sent.size());
  EXPECT_EQ(TFTP_OACK_OUTSTANDING, m.server.state);
}

// Block numbers never wrap: the largest image has 65,535 blocks, a byte more is refused
// before anything could go out (its last block would be numbered 0).
TEST(TftpMachine, ImageLargerThanTheBlockNumbersCanCountIsRefused) {
  Machine largest(TFTP_MAX_IMAGE_SIZE, 30);
  EXPECT_EQ(TFTP_WAITING_FOR_RRQ, largest.server.state);
  EXPECT_EQ(65535u, largest.server.block_count);

  std::vector<unsigned char> image((size_t)TFTP_MAX_IMAGE_SIZE + 1);
  TftpServerConfig config = {kName, image.data(), (uint32_t)image.size(), 0, 30};
  TftpServer server;
  EXPECT_FALSE(tftp_server_init(&server, &config));
  std::vector<unsigned char> request = rrq(kName);
  tftp_server_datagram(&server, request.data(), (int)request.size(), kDevice, kPort, 0);
  EXPECT_EQ(0, server.out_length);
  EXPECT_TRUE(tftp_server_finished(&server));
}

// The loop's spin-or-sleep bookkeeping after a send: a quick peer keeps it spinning, a
// slow one turns it off after two empty spins, and then it only probes once in a while.
// Each step: what the loop asks (due?), and, when due, what the spin found.
TEST(QuickRead, SpinsWhilePeerAnswersQuicklyAndProbesRarelyOtherwise) {
  QuickRead q;
  quick_read_init(&q);
  struct Step {
    bool caught;  // what the spin found, if one was due
    bool due;     // whether the loop spins at this send
  };
  // A quick peer: every spin catches the answer.
  for (int i = 0; i < 1000; i++) {
    ASSERT_TRUE(quick_read_due(&q)) << "send " << i;
    quick_read_result(&q, true);
  }
  // The peer slows down: two empty spins, then none for QUICK_READ_PROBE_EVERY - 1 sends.
  const Step slowing[] = {{false, true}, {false, true}};
  for (const Step& s : slowing) {
    ASSERT_EQ(s.due, quick_read_due(&q));
    quick_read_result(&q, s.caught);
  }
  int spins = 0;
  for (int i = 0; i < 10 * QUICK_READ_PROBE_EVERY; i++)
    if (quick_read_due(&q)) {
      spins++;
      quick_read_result(&q, false);
    }
  EXPECT_EQ(10, spins) << "one probe per " << QUICK_READ_PROBE_EVERY << " sends";
  // A probe that catches an answer turns spinning back on for good.
  int until_probe = 0;
  while (!quick_read_due(&q) && until_probe <= QUICK_READ_PROBE_EVERY) until_probe++;
  ASSERT_LT(until_probe, QUICK_READ_PROBE_EVERY);
  quick_read_result(&q, true);
  for (int i = 0; i < 100; i++) {
    ASSERT_TRUE(quick_read_due(&q)) << "send " << i << " after a caught probe";
    quick_read_result(&q, i % 2 == 0);  // one miss at a time never turns it off
  }
}

}  // namespace
