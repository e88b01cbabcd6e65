// The run's TFTP listener: binds the server's socket on the caller's thread, then a
// thread of its own shows the waiting dialog, serves the image behind the upload dialog
// (core/tftp_socket.h does the serving) and hands the end of the run to the finish hook.
// From its start the listener thread owns every window of the run's end and ends the
// process itself.
#pragma once
#include <stdint.h>

#include "../platform/net.h"
#include "../platform/ui.h"

// What the run's end learns of a finished transfer.
struct TftpTransfer {
  uint32_t local_address;   // the PC address the listener is bound to
  uint32_t client_address;  // the device that fetched the image
  uint16_t client_port;
  uint32_t bytes_acknowledged;
  uint32_t image_size;
  // The upload dialog, still open: the reflash wait uses it and the hook destroys it.
  ui_window upload_dialog;
};

// Called on the listener thread after a transfer: failed is 0 after the last ACK, 1 after
// a timeout that is not fatal at once (fwpush). It may end the process (fwrescue) or
// return (fwpush: the listener goes on to the second stage or ends the run).
typedef void (*tftp_finish_hook)(TftpTransfer* transfer, int failed);
void tftp_set_finish_hook(tftp_finish_hook hook);

// Returns the bound port (69..168); 0, with no thread started, when the multicast join
// failed (after the "setsockopt" box). Ends the run with its message when the record,
// the socket, the bind or the thread fails. multicast_group: dotted text, or null.
uint16_t start_tftp_listener(uint32_t local_address, const char* multicast_group);
