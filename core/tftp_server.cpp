// The TFTP server's states and events: one image, one name, lock-step 512-byte blocks,
// re-sent after 100 ms of silence on the caller's clock.
#include "tftp_server.h"

#include <string.h>

#include "tftp_packet.h"

bool tftp_server_init(TftpServer* server, const TftpServerConfig* config) {
  memset(server, 0, sizeof *server);
  server->config = *config;
  if (config->image_size > (uint32_t)TFTP_MAX_IMAGE_SIZE) {
    server->state = TFTP_TIMED_OUT;
    return false;
  }
  server->state = TFTP_WAITING_FOR_RRQ;
  server->block_count = tftp_block_count(config->image_size);
  return true;
}

// Builds the outstanding packet (the OACK while the counter is 0, else the DATA block of
// the counter) into out[], addressed to the client or its group, and notes when it left.
static void send_outstanding(TftpServer* server, uint32_t now) {
  if (server->block_counter == 0) {
    server->out_length = tftp_build_oack(server->out, server->config.image_size);
  } else {
    server->out_length = tftp_build_data(
        server->out, (uint16_t)server->block_counter,
        server->config.image + tftp_block_offset(server->block_counter),
        server->current_block_length);
  }
  server->out_address =
      server->config.group != 0 ? server->config.group : server->client_address;
  server->out_port = server->client_port;
  server->last_sent_ms = now;
}

static void accept_request(TftpServer* server, uint32_t address, uint16_t port,
                           uint32_t now) {
  server->client_address = address;
  server->client_port = port;
  server->state = TFTP_OACK_OUTSTANDING;
  send_outstanding(server, now);
}

static void accept_ack(TftpServer* server, uint32_t now) {
  server->ticks = 0;
  server->block_counter++;
  server->bytes_acknowledged += server->current_block_length;
  if (server->block_counter > server->block_count) {
    server->state = TFTP_DONE;
    return;
  }
  server->current_block_length =
      tftp_block_length(server->config.image_size, server->block_counter);
  server->state = TFTP_BLOCK_OUTSTANDING;
  send_outstanding(server, now);
}

void tftp_server_datagram(TftpServer* server, const unsigned char* data, int length,
                          uint32_t address, uint16_t port, uint32_t now) {
  server->out_length = 0;
  switch (server->state) {
    case TFTP_WAITING_FOR_RRQ:
      // Only a read request for this run's name starts a transfer; the listener never
      // answers anything else, so a stray peer learns nothing.
      if (tftp_is_rrq_for(data, length, server->config.file_name))
        accept_request(server, address, port, now);
      return;
    case TFTP_OACK_OUTSTANDING:
    case TFTP_BLOCK_OUTSTANDING:
      if (address != server->client_address || port != server->client_port) return;
      // A duplicate or stray ACK is neither progress nor silence: nothing goes out, so a
      // late copy of ACK k-1 never doubles block k on the wire.
      if (tftp_ack_block(data, length) == (int)(uint16_t)server->block_counter)
        accept_ack(server, now);
      return;
    case TFTP_DONE:
    case TFTP_TIMED_OUT:
      return;
  }
}

static bool outstanding(const TftpServer* server) {
  return server->state == TFTP_OACK_OUTSTANDING || server->state == TFTP_BLOCK_OUTSTANDING;
}

void tftp_server_time(TftpServer* server, uint32_t now) {
  server->out_length = 0;
  if (!outstanding(server)) return;
  if ((uint32_t)(now - server->last_sent_ms) < (uint32_t)TFTP_RESEND_MS) return;
  if (++server->ticks >= server->config.tick_limit) {
    server->state = TFTP_TIMED_OUT;
    return;
  }
  send_outstanding(server, now);
}

int tftp_server_wait_ms(const TftpServer* server, uint32_t now) {
  if (!outstanding(server)) return -1;
  uint32_t since = now - server->last_sent_ms;
  return since >= (uint32_t)TFTP_RESEND_MS ? 0 : (int)(TFTP_RESEND_MS - since);
}

bool tftp_server_finished(const TftpServer* server) {
  return server->state == TFTP_DONE || server->state == TFTP_TIMED_OUT;
}
