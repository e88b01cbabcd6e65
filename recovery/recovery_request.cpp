// The recovery exchange: one UDP socket on port 4811, joined to the group, kept for the
// whole run; a request goes out up to five times and the first 100-byte datagram that
// comes back is the reply.
#include <stdio.h>

#include "../wizard/app_state.h"
#include "../wizard/dialog_support.h"
#include "../platform/clock.h"
#include "recovery.h"

// g_app.recovery_socket starts zero-filled, and 0 is a valid descriptor on some systems,
// so whether the socket is open is kept here.
static bool recovery_socket_open = false;

// The message boxes of the socket set-up carry the socket error code and the caption
// "Error". The code is read before anything else can change it.
static void setup_failed(const char* format, int error) {
  char text[64];
  snprintf(text, sizeof text, format, error);
  show_error_box(text, "Error");
}

static bool open_recovery_socket(uint32_t local_address) {
  net_socket s = NET_NO_SOCKET;
  int error = 0;
  switch (recovery_open_socket(local_address, &s, &error)) {
    case RECOVERY_OPENED:
      g_app.recovery_socket = s;
      recovery_socket_open = true;
      return true;
    case RECOVERY_NO_SOCKET:
      setup_failed("Allocating socket failed! Error: %d", error);
      return false;
    case RECOVERY_NO_NONBLOCKING:
      setup_failed("Set socket Non-blocking failed! Error: %d", error);
      return false;
    case RECOVERY_NO_BIND:
      setup_failed("Binding socket failed! Error: %d", error);
      return false;
    case RECOVERY_NO_GROUP:
      setup_failed("setsockopt failed! Error: %d", error);
      return false;
  }
  return false;
}

// One non-blocking receive; only a datagram of exactly 100 bytes is a reply. A longer
// one (our own 160-byte request, looped back by the group) is read whole and dropped.
static bool receive_reply(unsigned char reply[RECOVERY_REPLY_SIZE]) {
  unsigned char datagram[RECOVERY_REQUEST_SIZE + 1];
  SockAddr from;
  int n = net_recvfrom(g_app.recovery_socket, datagram, (int)sizeof datagram, &from);
  if (n != RECOVERY_REPLY_SIZE) return false;
  for (int i = 0; i < RECOVERY_REPLY_SIZE; i++) reply[i] = datagram[i];
  return true;
}

bool send_recovery_request(const unsigned char request[RECOVERY_REQUEST_SIZE],
                           unsigned char reply[RECOVERY_REPLY_SIZE], uint32_t local_address) {
  if (!recovery_socket_open && !open_recovery_socket(local_address)) return false;

  unsigned char copy[RECOVERY_REQUEST_SIZE];
  stamp_recovery_request(request, copy);
  SockAddr group;
  make_sockaddr(net_parse_dotted(RECOVERY_GROUP), RECOVERY_DEVICE_PORT, &group);

  for (int attempt = 0; attempt < RECOVERY_ATTEMPTS; attempt++) {
    if (net_sendto(g_app.recovery_socket, copy, RECOVERY_REQUEST_SIZE, &group) !=
        RECOVERY_REQUEST_SIZE) {
      show_error_box("Sending error", "error");
      continue;
    }
    for (int poll = 0; poll < RECOVERY_POLLS; poll++) {
      sleep_ms(RECOVERY_POLL_MS);
      if (receive_reply(reply)) return true;
    }
  }
  return false;
}

void close_recovery_socket(void) {
  if (!recovery_socket_open) return;
  net_shutdown_receive(g_app.recovery_socket);
  net_close(g_app.recovery_socket);
  g_app.recovery_socket = NET_NO_SOCKET;
  recovery_socket_open = false;
}
