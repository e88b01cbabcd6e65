// The TFTP server that delivers one image under one name, as a state machine with no I/O.
//
// The caller owns the socket and the clock: it feeds every datagram that arrives
// (tftp_server_datagram) and tells the time when a re-send may be due
// (tftp_server_time); after either call `out` holds a packet to send when `out_length`
// is above 0, to `out_address`:`out_port`. tftp_server_wait_ms says how long the caller
// may wait for the next datagram before it must call tftp_server_time again. Times are
// program-clock milliseconds (wrapping 32-bit counts).
//
// States and what moves them:
//   WAITING_FOR_RRQ    an RRQ for `file_name` (from anyone) -> OACK_OUTSTANDING, OACK out.
//                      Everything else is dropped without an answer.
//   OACK_OUTSTANDING   ACK 0 from the client -> BLOCK_OUTSTANDING, DATA 1 out.
//   BLOCK_OUTSTANDING  ACK k for the block out -> DATA k+1 out, or DONE after the last.
//   DONE, TIMED_OUT    final; nothing more goes out.
// In both outstanding states the packet goes out again when 100 ms have passed since it
// was last sent, whatever else arrived meanwhile (stray datagrams, ERRORs, repeated RRQs,
// duplicate ACKs: none of them re-sends, resets or postpones anything). `tick_limit`
// such silences in a row (30 / 300) end the transfer in TIMED_OUT.
// Only datagrams from the client's address and port count; in recovery (`group` set) the
// packets go to the group at the client's port while ACKs still come from the client.
#pragma once
#include <stdint.h>

#include "tftp_packet.h"

enum { TFTP_RESEND_MS = 100 };

enum TftpState {
  TFTP_WAITING_FOR_RRQ,
  TFTP_OACK_OUTSTANDING,
  TFTP_BLOCK_OUTSTANDING,
  TFTP_DONE,
  TFTP_TIMED_OUT
};

struct TftpServerConfig {
  const char* file_name;        // the one name served, with its leading "/"
  const unsigned char* image;   // read only, alive for the whole transfer
  uint32_t image_size;          // at most 65,535 blocks' worth
  uint32_t group;               // 0, or the multicast group every packet goes to
  int tick_limit;               // silences in a row that end the transfer
};

struct TftpServer {
  TftpServerConfig config;
  TftpState state;
  uint32_t client_address;
  uint16_t client_port;
  uint32_t block_counter;         // last DATA block sent; 0 while the OACK is out
  uint32_t block_count;           // image size / 512 + 1
  uint32_t bytes_acknowledged;
  uint32_t current_block_length;  // data bytes of the block out
  int ticks;                      // silences in a row since the last accepted ACK
  uint32_t last_sent_ms;          // when the outstanding packet last went out
  unsigned char out[TFTP_PACKET_SIZE];
  int out_length;                 // > 0: send out[] now
  uint32_t out_address;
  uint16_t out_port;
};

// False (and the server stays final, TIMED_OUT) for an image larger than
// TFTP_MAX_IMAGE_SIZE: its block numbers would wrap and the device would write garbage.
bool tftp_server_init(TftpServer* server, const TftpServerConfig* config);
// One received datagram of `length` bytes from address:port at time `now`.
void tftp_server_datagram(TftpServer* server, const unsigned char* data, int length,
                          uint32_t address, uint16_t port, uint32_t now);
// The time is `now`: re-sends the outstanding packet or times out when a silence is over.
void tftp_server_time(TftpServer* server, uint32_t now);
// Milliseconds until tftp_server_time has something to do; -1 when nothing is ever due
// (waiting for the request, or final).
int tftp_server_wait_ms(const TftpServer* server, uint32_t now);
// DONE or TIMED_OUT.
bool tftp_server_finished(const TftpServer* server);
