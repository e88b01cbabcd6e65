// fwrescue's recovery path: a device in recovery mode is found by its serial number over
// the multicast group 234.4.8.10 (port 4810, from local port 4811) and told to fetch the
// image from the PC's TFTP server.
#pragma once
#include <stdint.h>

#include "../platform/ui.h"

enum { RECOVERY_REQUEST_SIZE = 160, RECOVERY_REPLY_SIZE = 100 };
enum { RECOVERY_LOCATE = 0, RECOVERY_START_DOWNLOAD = 2 };

// Sends the 160-byte request (the magic is stamped into a copy) up to five times and
// waits for a 100-byte reply; true when one arrived. Sets the recovery socket up on the
// first call, bound to local_address.
bool send_recovery_request(const unsigned char request[RECOVERY_REQUEST_SIZE],
                           unsigned char reply[RECOVERY_REPLY_SIZE], uint32_t local_address);
void close_recovery_socket(void);

int welcome_dialog(ui_window window, UiEvent event, int id);
int recovery_dialog(ui_window window, UiEvent event, int id);
int recovery_locate_thread(void* window);
void recovery_progress_timer(ui_window window, int timer_id);
// Two upper-case hexadecimal digits per byte, no separators, then a NUL.
void format_mac_hex(const unsigned char* bytes, int length, char* out);

// The recovery steps of fwrescue's main sequence after the welcome dialog chose
// recovery: recovery dialog, locate, filling DeviceInfo, confirmation, listener,
// start-download request. Returns 0 when the run ends without going on (cancel, address
// 0); otherwise does not return (the main thread idles, the TFTP side ends the process).
int run_recovery_path(void);
