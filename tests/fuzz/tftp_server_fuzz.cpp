// The TFTP server's state machine driven by a sequence of datagrams and clock steps, with
// its rules checked after every call.
//
// Input: a 7-byte head (image size choice, tick limit, flags, start time: 4 bytes, so
// the program clock's wrap-around is reached), then events of one byte each plus their
// arguments:
//   bits 0-1  0 raw datagram (a length byte, then that many bytes)
//             1 ACK of the server's counter plus a signed byte
//             2 RRQ as curl sends it (argument byte: 0 the served name, else a near miss)
//             3 clock step (argument byte in ms, times 64 when bit 2 is set)
//   bits 2-3  which of four peers sends the datagram (two addresses, two ports each)
//   bits 4-7  milliseconds x 7 that pass before the event
// After each datagram and each step the server is also asked the time, as the socket
// loop does.
#include "core/tftp_server.h"
#include "fuzz_support.h"

namespace {
const char kName[] = "/qox3f2a.bi1";
const uint32_t kGroup = 0xEA04080A;  // 234.4.8.10
const uint32_t kAddresses[2] = {0x7F000002, 0x7F000003};
const uint16_t kPorts[2] = {3001, 3002};
const uint32_t kSizes[16] = {0,    1,    100,  511,  512,  513,  1023, 1024,
                             1025, 1536, 2047, 2048, 3000, 4608, 5000, 6000};

unsigned char g_image[6000];
unsigned char g_oack[TFTP_PACKET_SIZE];  // the OACK for this input's image size
int g_oack_length;

struct Snapshot {
  TftpState state;
  uint32_t block_counter;
  int ticks;
  uint32_t last_sent_ms;
  uint32_t client_address;
  uint16_t client_port;
};

Snapshot snap(const TftpServer& s) {
  return {s.state, s.block_counter, s.ticks, s.last_sent_ms, s.client_address, s.client_port};
}

bool outstanding(TftpState state) {
  return state == TFTP_OACK_OUTSTANDING || state == TFTP_BLOCK_OUTSTANDING;
}

// What holds after any call, whatever came in.
void check_always(const TftpServer& s, uint32_t now) {
  const uint32_t size = s.config.image_size;
  FUZZ_CHECK(s.block_count == size / TFTP_BLOCK_SIZE + 1);
  FUZZ_CHECK(s.block_counter <= s.block_count + 1);
  FUZZ_CHECK(s.ticks >= 0);
  FUZZ_CHECK(s.ticks < s.config.tick_limit || s.state == TFTP_TIMED_OUT);
  uint32_t acknowledged = s.block_counter == 0 ? 0 : (s.block_counter - 1) * TFTP_BLOCK_SIZE;
  if (acknowledged > size) acknowledged = size;
  FUZZ_CHECK(s.bytes_acknowledged == acknowledged);
  if (s.state == TFTP_WAITING_FOR_RRQ) FUZZ_CHECK(s.block_counter == 0);
  if (s.state == TFTP_OACK_OUTSTANDING) FUZZ_CHECK(s.block_counter == 0);
  if (s.state == TFTP_BLOCK_OUTSTANDING)
    FUZZ_CHECK(s.block_counter >= 1 && s.block_counter <= s.block_count);
  if (s.state == TFTP_DONE) {
    FUZZ_CHECK(s.block_counter == s.block_count + 1);
    FUZZ_CHECK(s.bytes_acknowledged == size);
  }
  FUZZ_CHECK(tftp_server_finished(&s) == (s.state == TFTP_DONE || s.state == TFTP_TIMED_OUT));

  int wait = tftp_server_wait_ms(&s, now);
  if (!outstanding(s.state)) {
    FUZZ_CHECK(wait == -1);
  } else {
    uint32_t since = now - s.last_sent_ms;
    FUZZ_CHECK(wait >= 0 && wait <= TFTP_RESEND_MS);
    FUZZ_CHECK(wait == (since >= (uint32_t)TFTP_RESEND_MS ? 0 : TFTP_RESEND_MS - (int)since));
  }

  if (s.out_length == 0) return;
  // Something goes out: only in an outstanding state, only to the client (or its group),
  // and only the packet of the counter.
  FUZZ_CHECK(outstanding(s.state));
  FUZZ_CHECK(s.out_port == s.client_port);
  FUZZ_CHECK(s.out_address == (s.config.group != 0 ? s.config.group : s.client_address));
  FUZZ_CHECK(s.last_sent_ms == now);
  if (s.block_counter == 0) {
    FUZZ_CHECK(s.out_length == g_oack_length);
    FUZZ_CHECK(memcmp(s.out, g_oack, (size_t)g_oack_length) == 0);
  } else {
    FUZZ_CHECK(s.out_length >= 4 && s.out_length <= 4 + TFTP_BLOCK_SIZE);
    FUZZ_CHECK(get_be16(s.out) == TFTP_DATA);
    FUZZ_CHECK(get_be16(s.out + 2) == (uint16_t)s.block_counter);
    uint32_t length = tftp_block_length(size, s.block_counter);
    FUZZ_CHECK((uint32_t)s.out_length == 4 + length);
    FUZZ_CHECK(memcmp(s.out + 4, g_image + tftp_block_offset(s.block_counter), length) == 0);
  }
}

// A datagram moves the machine only as the rules say, and only progress sends.
void check_datagram(const Snapshot& before, const TftpServer& s, const unsigned char* data,
                    int length, uint32_t address, uint16_t port) {
  switch (before.state) {
    case TFTP_WAITING_FOR_RRQ:
      if (tftp_is_rrq_for(data, length, kName)) {
        FUZZ_CHECK(s.state == TFTP_OACK_OUTSTANDING);
        FUZZ_CHECK(s.client_address == address && s.client_port == port);
        FUZZ_CHECK(s.out_length > 0);
      } else {
        FUZZ_CHECK(s.state == TFTP_WAITING_FOR_RRQ && s.out_length == 0);
      }
      return;
    case TFTP_OACK_OUTSTANDING:
    case TFTP_BLOCK_OUTSTANDING: {
      FUZZ_CHECK(s.client_address == before.client_address && s.client_port == before.client_port);
      bool progress = address == before.client_address && port == before.client_port &&
                      tftp_ack_block(data, length) == (int)(uint16_t)before.block_counter;
      if (progress) {
        FUZZ_CHECK(s.block_counter == before.block_counter + 1);
        FUZZ_CHECK(s.ticks == 0);
        FUZZ_CHECK(s.state == TFTP_DONE || s.out_length > 0);
      } else {
        // Strays, repeats and duplicate ACKs: nothing moves, nothing is sent.
        FUZZ_CHECK(s.state == before.state && s.block_counter == before.block_counter);
        FUZZ_CHECK(s.ticks == before.ticks && s.last_sent_ms == before.last_sent_ms);
        FUZZ_CHECK(s.out_length == 0);
      }
      return;
    }
    case TFTP_DONE:
    case TFTP_TIMED_OUT:
      FUZZ_CHECK(s.state == before.state && s.block_counter == before.block_counter);
      FUZZ_CHECK(s.out_length == 0);
      return;
  }
}

// The clock re-sends the outstanding packet once 100 ms have passed, or ends the
// transfer after tick_limit silences; it never advances the counter.
void check_time(const Snapshot& before, const TftpServer& s, uint32_t now) {
  FUZZ_CHECK(s.block_counter == before.block_counter);
  FUZZ_CHECK(s.client_address == before.client_address && s.client_port == before.client_port);
  bool due = outstanding(before.state) &&
             (uint32_t)(now - before.last_sent_ms) >= (uint32_t)TFTP_RESEND_MS;
  if (!due) {
    FUZZ_CHECK(s.state == before.state && s.ticks == before.ticks && s.out_length == 0);
    FUZZ_CHECK(s.last_sent_ms == before.last_sent_ms);
    return;
  }
  FUZZ_CHECK(s.ticks == before.ticks + 1);
  if (s.ticks >= s.config.tick_limit) {
    FUZZ_CHECK(s.state == TFTP_TIMED_OUT && s.out_length == 0);
  } else {
    FUZZ_CHECK(s.state == before.state && s.out_length > 0);
  }
}

struct Reader {
  const uint8_t* data;
  size_t size;
  bool empty() const { return size == 0; }
  uint8_t byte() {
    if (size == 0) return 0;
    size--;
    return *data++;
  }
};

void time_event(TftpServer* server, uint32_t now) {
  Snapshot before = snap(*server);
  tftp_server_time(server, now);
  check_time(before, *server, now);
  check_always(*server, now);
}

void datagram_event(TftpServer* server, const unsigned char* packet, int length, int peer,
                    uint32_t now) {
  uint32_t address = kAddresses[peer >> 1];
  uint16_t port = kPorts[peer & 1];
  // The datagram ends where a heap block ends, so a read past it is caught (one block
  // for the whole run: an allocation per datagram would cost more than the machine).
  static unsigned char* const block = (unsigned char*)malloc(TFTP_PACKET_SIZE);
  unsigned char* copy = block + TFTP_PACKET_SIZE - length;
  memcpy(copy, packet, (size_t)length);
  Snapshot before = snap(*server);
  tftp_server_datagram(server, copy, length, address, port, now);
  check_datagram(before, *server, copy, length, address, port);
  check_always(*server, now);
}

int build_rrq(unsigned char* p, int variant) {
  static const char* const kNames[] = {kName, "/QOX3F2A.BI1", "qox3f2a.bi1", "/qox3f2a.bi",
                                       "/qox3f2a.bi1x"};
  const char* name = kNames[variant % 5];
  // curl's request: name, mode, then tsize, blksize and timeout.
  static const char kRest[] = "octet\0tsize\0" "0\0blksize\0" "512\0timeout\0" "6";
  put_be16(p, TFTP_RRQ);
  size_t n = strlen(name) + 1;
  memcpy(p + 2, name, n);
  memcpy(p + 2 + n, kRest, sizeof kRest);
  return (int)(2 + n + sizeof kRest);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_image[1] == 0)
    for (size_t i = 0; i < sizeof g_image; i++) g_image[i] = (unsigned char)(i * 7 + 3);
  Reader in = {data, size};
  uint8_t size_choice = in.byte(), ticks = in.byte(), flags = in.byte();
  uint32_t now = (uint32_t)in.byte() << 24;
  now |= (uint32_t)in.byte() << 16;
  now |= (uint32_t)in.byte() << 8;
  now |= in.byte();

  TftpServerConfig config = {kName, g_image, kSizes[size_choice & 15], (flags & 1) ? kGroup : 0,
                             (ticks & 0x80) ? 300 : 1 + (ticks & 31)};
  TftpServer server;
  tftp_server_init(&server, &config);
  // The OACK as the wire shows it: opcode 6, "tsize" and the size, "timeout" "5".
  char size_text[16];
  int digits = snprintf(size_text, sizeof size_text, "%u", (unsigned)config.image_size);
  memcpy(g_oack, "\0\6tsize", 8);
  memcpy(g_oack + 8, size_text, (size_t)digits + 1);
  memcpy(g_oack + 9 + digits, "timeout\0" "5", 10);
  g_oack_length = 19 + digits;
  check_always(server, now);

  unsigned char packet[TFTP_PACKET_SIZE];
  while (!in.empty()) {
    uint8_t event = in.byte();
    int peer = (event >> 2) & 3;
    now += (uint32_t)(event >> 4) * 7;
    switch (event & 3) {
      case 0: {
        int length = in.byte();
        int n = 0;
        while (n < length && !in.empty()) packet[n++] = in.byte();
        datagram_event(&server, packet, n, peer, now);
        break;
      }
      case 1: {
        int8_t offset = (int8_t)in.byte();
        put_be16(packet, TFTP_ACK);
        put_be16(packet + 2, (uint16_t)(server.block_counter + offset));
        datagram_event(&server, packet, 4, peer, now);
        break;
      }
      case 2:
        datagram_event(&server, packet, build_rrq(packet, in.byte()), peer, now);
        break;
      case 3: {
        uint32_t step = in.byte();
        now += (event & 4) ? step * 64 : step;
        break;
      }
    }
    time_event(&server, now);
  }
  return 0;
}
