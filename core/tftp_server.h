// The TFTP server that delivers the embedded image: listener (binds port 69..168, waits
// for the read request of g_app.tftp_file_name behind the waiting dialog) and transfer
// session (OACK, 512-byte blocks in lock-step behind the upload dialog).
//
// start_tftp_listener runs on the caller's thread and starts the listener thread, which
// from then on owns every window of the run's end. When the transfer ends the session
// calls the completion hook (the wizard's finish_upgrade) on the listener thread.
#pragma once
#include <stdint.h>

#include "../platform/net.h"
#include "../platform/ui.h"

enum { TFTP_FIRST_PORT = 69, TFTP_BIND_TRIES = 100, TFTP_BLOCK_SIZE = 512,
       TFTP_PACKET_SIZE = 1024 };
enum { TFTP_RRQ = 1, TFTP_WRQ = 2, TFTP_DATA = 3, TFTP_ACK = 4, TFTP_ERROR = 5,
       TFTP_OACK = 6 };

struct TftpSession {
  unsigned char packet[TFTP_PACKET_SIZE];
  uint32_t local_address;
  uint32_t client_address;
  uint32_t multicast_group;
  uint16_t client_port;
  net_socket socket;
  uint32_t block_counter;
  uint32_t image_size;
  uint32_t block_count;
  uint32_t bytes_acknowledged;
  uint32_t last_block_length;
  uint32_t current_block_length;
  const unsigned char* image_data;
  // The upload dialog (110), still open when the finish hook runs: the reflash wait uses
  // it and the hook destroys it.
  ui_window upload_dialog;
};

// One per run, zero-filled by start_tftp_listener and handed to the listener thread.
struct TftpListener {
  uint32_t local_address;
  uint16_t port;
  net_socket socket;
  unsigned char receive_buffer[TFTP_PACKET_SIZE];
  uint32_t multicast_group;  // fwrescue recovery: the joined group, else 0
};

// Returns the bound port; 0 (no thread started) when the multicast join failed. Ends the
// run with a message when the socket, the bind or the listener thread fails.
// multicast_group: dotted text, or null for none.
uint16_t start_tftp_listener(uint32_t local_address, const char* multicast_group);

// The listener thread's body; never returns (the run ends in the session, the finish
// hook or, in fwpush after the Target delivery, here).
int tftp_listener_thread(void* listener);

// Session for an accepted read request, on the listener thread. The record is one
// calloc'd block: whoever ends the run there may free() it. fwrescue: does not return.
// fwpush: returns 0 after the finish hook returned.
int start_tftp_session(net_socket socket, uint32_t multicast_group, uint32_t local_address,
                       uint32_t client_address, uint16_t client_port);
// The transfer itself, then the finish hook (or, in fwrescue, the time-out message).
void run_tftp_session(TftpSession* session);
// Each assembles one packet in `packet` and sends it; the send result is not examined.
void send_oack(net_socket socket, unsigned char* packet, const SockAddr* destination,
               uint32_t image_size);
void send_data_block(net_socket socket, unsigned char* packet, const unsigned char* data,
                     uint32_t length, uint16_t block, const SockAddr* destination);

// The text the waiting dialog (114) shows in g_variant->waiting_text_control.
extern const char tftp_waiting_text[];

// Called on the listener thread after a transfer: failed is 0 after the last ACK, 1 after
// a timeout (fwpush). Set by the wizard before the listener starts. The hook owns
// session->upload_dialog from then on (it destroys it); fwrescue's hook ends the process
// (the socket is already closed then), fwpush's returns. Without a hook the session just
// destroys the upload dialog.
typedef void (*tftp_finish_hook)(TftpSession* session, int failed);
void tftp_set_finish_hook(tftp_finish_hook hook);

// Dialog procedure of the waiting (114) and upload (110) dialogs: Cancel ends the run
// with "Upgrade Failed: User Abort".
int progress_dialog_proc(ui_window window, UiEvent event, int id);
