// fwrescue's recovery path: a device in recovery mode is found by its serial number over
// the multicast group 234.4.8.10 (port 4810, from local port 4811) and told to fetch the
// image from the PC's TFTP server.
//
// Threads: send_recovery_request runs first on the locate worker, later on the main
// thread, never both at once (at most one locate request runs at a time: a connecting
// dialog that opens while one runs starts none). Dialog procedures and the timer run on
// the thread that owns their window.
#pragma once
#include <stdint.h>

#include "../core/device_info.h"
#include "../platform/net.h"
#include "../platform/ui.h"

enum { RECOVERY_REQUEST_SIZE = 160, RECOVERY_REPLY_SIZE = 100 };
enum { RECOVERY_LOCATE = 0, RECOVERY_START_DOWNLOAD = 2 };
enum { RECOVERY_DEVICE_PORT = 4810, RECOVERY_LOCAL_PORT = 4811 };
enum { RECOVERY_ATTEMPTS = 5, RECOVERY_POLLS = 5, RECOVERY_POLL_MS = 500 };
enum { RECOVERY_SERIAL_MAX = 19, RECOVERY_TEXT_FIELD = 20 };
#define RECOVERY_GROUP "234.4.8.10"

// Request layout (network byte order): kind at 0, magic "RECM" at 4, serial (19 + NUL)
// at 8, TFTP port at 28, file name (128) at 32.
enum { REQ_KIND = 0, REQ_MAGIC = 4, REQ_SERIAL = 8, REQ_PORT = 28, REQ_FILE_NAME = 32,
       REQ_FILE_NAME_SIZE = 128 };
// Reply layout: serial 8, product 28, MAC 48 (6 raw bytes), software 54, hardware 74,
// device address 94 (network order).
enum { REPLY_SERIAL = 8, REPLY_PRODUCT = 28, REPLY_MAC = 48, REPLY_SOFTWARE = 54,
       REPLY_HARDWARE = 74, REPLY_ADDRESS = 94 };

// The recovery socket: UDP port 4811 on the address net_group_bind_address gives,
// non-blocking, joined to the group on `local_address`, sending from that address. On a
// failure nothing is left open and *error is the system's error code of the failed step.
enum RecoveryOpenResult { RECOVERY_OPENED, RECOVERY_NO_SOCKET, RECOVERY_NO_NONBLOCKING,
                          RECOVERY_NO_BIND, RECOVERY_NO_GROUP };
RecoveryOpenResult recovery_open_socket(uint32_t local_address, net_socket* socket, int* error);

// Sends the 160-byte request (the magic is stamped into a copy) up to five times and
// waits for a 100-byte reply; true when one arrived. Sets the recovery socket up on the
// first call, bound to local_address.
bool send_recovery_request(const unsigned char request[RECOVERY_REQUEST_SIZE],
                           unsigned char reply[RECOVERY_REPLY_SIZE], uint32_t local_address);
void close_recovery_socket(void);

// Fills a request: every byte zero, then kind, the serial (at most 19 characters, so the
// field always ends in NUL) and, for a start-download request, the port (network order)
// and the file name (at most 127 characters). The magic is left to the sender.
void build_recovery_request(unsigned char request[RECOVERY_REQUEST_SIZE], int kind,
                            const char* serial, uint16_t tftp_port, const char* file_name);
// The sender's own copy of a request: the caller's bytes with "RECM" at 4.
void stamp_recovery_request(const unsigned char request[RECOVERY_REQUEST_SIZE],
                            unsigned char copy[RECOVERY_REQUEST_SIZE]);
// The device's reply as the confirmation shows it: texts of at most 20 bytes, the MAC as
// 12 upper-case hex digits, the address in host order.
void read_recovery_reply(const unsigned char reply[RECOVERY_REPLY_SIZE], DeviceInfo* info,
                         uint32_t* device_address);

int welcome_dialog(ui_window window, UiEvent event, int id);
int recovery_dialog(ui_window window, UiEvent event, int id);
// Called by the connecting dialog when it opens in recovery mode (on the dialog's thread):
// starts timer 1000 and the locate worker, unless a locate request is already running.
void recovery_connecting_opened(ui_window window);
// Two upper-case hexadecimal digits per byte, no separators, then a NUL.
void format_mac_hex(const unsigned char* bytes, int length, char* out);

// The recovery steps of fwrescue's main sequence after the welcome dialog chose
// recovery: recovery dialog, locate, filling DeviceInfo, confirmation, listener,
// start-download request. Returns 0 when the run ends without going on (cancel, address
// 0); otherwise does not return (the main thread idles, the TFTP side ends the process).
int run_recovery_path(void);
