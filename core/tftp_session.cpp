// The TFTP server's back half: one image, lock-step 512-byte blocks behind the upload
// dialog, re-sent on silence, then the finish hook on this same thread.
#include <stdio.h>
#include <stdlib.h>

#include "app_state.h"
#include "dialog_ids.h"
#include "dialog_support.h"
#include "tftp_packet.h"
#include "tftp_server.h"
#include "variant.h"
#include "../platform/thread.h"

enum { IDLE_PASSES_PER_TICK = 100, CAPTION_SIZE = 160 };

static tftp_finish_hook g_finish_hook;

void tftp_set_finish_hook(tftp_finish_hook hook) { g_finish_hook = hook; }

void send_oack(net_socket socket, unsigned char* packet, const SockAddr* destination,
               uint32_t image_size) {
  int length = tftp_build_oack(packet, image_size);
  net_sendto(socket, packet, length, destination);
}

void send_data_block(net_socket socket, unsigned char* packet, const unsigned char* data,
                     uint32_t length, uint16_t block, const SockAddr* destination) {
  int size = tftp_build_data(packet, block, data, length);
  net_sendto(socket, packet, size, destination);
}

// fwpush delivers two images in two-image mode; while the first stage runs, the
// transition image is the one the device asked for.
static bool transition_stage(void) {
  return !g_variant->rescue && g_app.image_stage.load() == IMAGE_STAGE_TRANSITION;
}

static void show_progress(const TftpSession* session) {
  char caption[CAPTION_SIZE];
  if (g_variant->rescue) {
    snprintf(caption, sizeof caption, "Uploading Firmware to QOX@%s %d/%d Bytes",
             g_app.device_text, (int)session->bytes_acknowledged, (int)session->image_size);
  } else {
    snprintf(caption, sizeof caption, "Uploading %s Firmware to QOX@%s %d/%d Bytes",
             transition_stage() ? "Transition" : "Target", g_app.device_text,
             (int)session->bytes_acknowledged, (int)session->image_size);
  }
  ui_progress_position(session->upload_dialog, IDC_PROGRESS, (int)session->block_counter);
  ui_set_title(session->upload_dialog, caption);
}

// The outstanding packet: the OACK until ACK 0, then the DATA block of the counter.
static void send_outstanding(TftpSession* session, const SockAddr* destination) {
  if (session->block_counter == 0) {
    send_oack(session->socket, session->packet, destination, session->image_size);
    return;
  }
  send_data_block(session->socket, session->packet,
                  session->image_data + tftp_block_offset(session->block_counter),
                  session->current_block_length, (uint16_t)session->block_counter,
                  destination);
}

static void finish(TftpSession* session, int failed) {
  if (g_finish_hook != nullptr) {
    g_finish_hook(session, failed);
    return;
  }
  // Without a hook (a bare server) the run's end is just the dialog going away.
  ui_destroy(session->upload_dialog);
  session->upload_dialog = UI_NO_WINDOW;
}

void run_tftp_session(TftpSession* session) {
  session->upload_dialog = ui_open_modeless(DLG_UPLOAD, progress_dialog_proc);
  // The bar's bound travels as a 16-bit value, like the block number.
  ui_progress_range(session->upload_dialog, IDC_PROGRESS, 0,
                    (int)(uint16_t)session->block_count);
  net_set_nonblocking(session->socket);

  // In recovery the device listens on the group, so everything we send goes there; its
  // acknowledgements still come from its own address.
  SockAddr destination;
  make_sockaddr(session->multicast_group != 0 ? session->multicast_group
                                              : session->client_address,
                session->client_port, &destination);
  send_oack(session->socket, session->packet, &destination, session->image_size);

  int idle = 0;
  int ticks = 0;
  bool done = false;
  // Whether this pass reads the socket. A receive that finds nothing costs a system call,
  // so after a wait that timed out the pass goes straight to the pump and the next wait,
  // which returns the moment a datagram lands. Right after a send we do read at once:
  // measured on loopback, the peer's reply is usually queued by the time our send returns
  // (it ran while we sent), and reading first is then one call instead of a wait and a read.
  bool try_receive = true;
  while (!done) {
    int opcode = 0;
    SockAddr from;
    int length = -1;
    if (try_receive)
      length = net_recvfrom(session->socket, session->packet, TFTP_PACKET_SIZE, &from);
    try_receive = length > 0;
    if (length > 0) {
      uint32_t address;
      uint16_t port;
      split_sockaddr(&from, &address, &port);
      if (address == session->client_address && port == session->client_port)
        opcode = tftp_opcode(session->packet, length);
    } else {
      ui_pump_one(session->upload_dialog);
    }

    if (opcode == TFTP_ACK) {
      int block = tftp_ack_block(session->packet, length);
      // A duplicate or stray ACK is neither progress nor silence: nothing goes out, so
      // a late copy of ACK k-1 never doubles block k on the wire.
      if (block != (int)(uint16_t)session->block_counter) continue;
      idle = 0;
      ticks = 0;
      session->block_counter++;
      session->bytes_acknowledged += session->current_block_length;
      show_progress(session);
      if (session->block_counter > session->block_count) {
        done = true;
        continue;
      }
      session->current_block_length = session->block_counter == session->block_count
                                           ? session->last_block_length
                                           : (uint32_t)TFTP_BLOCK_SIZE;
      send_outstanding(session, &destination);
      try_receive = true;
      continue;
    }

    // Idle pass. Waiting on the socket instead of sleeping lets the next ACK through at
    // once; the pass still lasts at most a millisecond, so ticks keep their length.
    try_receive = net_wait_readable(session->socket, 1) != 0;
    if (++idle < IDLE_PASSES_PER_TICK) continue;
    idle = 0;
    if (++ticks >= g_variant->tftp_tick_limit) break;
    send_outstanding(session, &destination);
  }

  if (done) {
    if (g_variant->rescue) net_close(session->socket);
    finish(session, 0);
    return;
  }
  if (g_variant->rescue) {
    net_close(session->socket);
    fail_and_exit("Upgrade Failed: TFTP time out");
  }
  finish(session, 1);
}

int start_tftp_session(net_socket socket, uint32_t multicast_group, uint32_t local_address,
                       uint32_t client_address, uint16_t client_port) {
  TftpSession* session = (TftpSession*)calloc(1, sizeof(TftpSession));
  if (session == nullptr) fail_and_exit("Upgrade Failed: Can't malloc for TFTP session");

  session->socket = socket;
  session->local_address = local_address;
  session->client_address = client_address;
  session->client_port = client_port;
  session->multicast_group = g_variant->rescue ? multicast_group : 0;
  session->block_counter = 0;
  session->bytes_acknowledged = 0;
  const FirmwareImage* image = transition_stage() ? &g_app.transition_image : &g_app.image;
  session->image_data = image->data;
  session->image_size = image->size;
  session->block_count = tftp_block_count(session->image_size);
  session->last_block_length = session->image_size % TFTP_BLOCK_SIZE;

  run_tftp_session(session);

  if (g_variant->rescue) end_process(0);  // the hook ends fwrescue's run; never here
  free(session);
  return 0;
}
