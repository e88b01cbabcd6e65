// The fatal outcomes of a device transaction, which end the process: the wizard's
// transaction (HTTP client plus the program's policy) run behind the scripted front end
// so the transcript shows the message box and the exit.
//
//   http_probe SCRIPT MODE
//     MODE connect   fwrescue settings, device 127.0.0.3 where nobody listens
//          bind      fwpush settings, local ports 23456..23556 all held by the probe
//
// On a path that does not end the process, the probe shows "returned N" captioned
// "probe" and returns 1, so the transcript tells the test what went wrong.
#include <stdio.h>
#include <string.h>

#include "wizard/app_state.h"
#include "core/http_client.h"
#include "wizard/device_request.h"
#include "wizard/variant.h"
#include "platform/entry.h"
#include "platform/net.h"
#include "platform/scripted/scripted.h"
#include "platform/ui.h"

namespace {

const uint32_t PC = 0x7F000001, DEVICE = 0x7F000002, NOBODY = 0x7F000003;

ProgramVariant g_probe_variant;

int report(const char* what, int value) {
  char text[64];
  snprintf(text, sizeof text, "%s %d", what, value);
  ui_message_box(UI_NO_WINDOW, text, "probe");
  return 1;
}

}  // namespace

int program_main(void) {
  const char* mode = scripted_arg(0);
  if (!mode) return report("no mode", 0);
  bool rescue = strcmp(mode, "connect") == 0;
  g_probe_variant.program = rescue ? "fwrescue" : "fwpush";
  g_probe_variant.connect_failure_fatal = rescue ? 1 : 0;
  g_probe_variant.http_connect_attempts = rescue ? 1 : 10;
  g_variant = &g_probe_variant;

  if (rescue) {
    int result = device_transaction(PC, HTTP_FIRST_LOCAL_PORT, NOBODY, HTTP_DEVICE_PORT,
                          "/admin/advanced", g_app.response_buffer, RESPONSE_LIMIT);
    return report("returned", result);
  }
  if (strcmp(mode, "bind") == 0) {
    // Hold every port the client may try (the sockets end with the process).
    for (int i = 0; i < HTTP_BIND_TRIES; i++) {
      net_socket s = net_tcp_socket();
      SockAddr a;
      make_sockaddr(PC, (uint16_t)(HTTP_FIRST_LOCAL_PORT + i), &a);
      if (s == NET_NO_SOCKET || net_bind(s, &a) != 0) return report("cannot hold port", i);
    }
    int result = device_transaction(PC, HTTP_FIRST_LOCAL_PORT, DEVICE, HTTP_DEVICE_PORT,
                          "/admin/advanced", g_app.response_buffer, RESPONSE_LIMIT);
    return report("returned", result);
  }
  return report("unknown mode", 0);
}
