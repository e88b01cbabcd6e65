// The connecting dialog of a device request in fwrescue's recovery mode, where a locate
// worker runs beside the HTTP worker and may report "found" (CMD_LOCATE_FOUND) while the
// HTTP wait goes on. The dialog must stay as it is, Cancel in reach, until the request
// ends.
//
//   connecting_probe SCRIPT
// Device 127.0.0.2 port 80 must accept the connection and never answer (stub_web_device
// with --answer 0). The probe's own locate stand-in reports "found" to the dialog 300 ms
// after it opened; the script then presses Cancel. Expected transcript: no "end 105 1", the
// recovery failure message, "exit 0".
#include <stdio.h>

#include "wizard/app_state.h"
#include "wizard/dialog_ids.h"
#include "core/http_client.h"
#include "wizard/variant.h"
#include "fwrescue/program.h"
#include "platform/clock.h"
#include "platform/entry.h"
#include "platform/thread.h"
#include "platform/ui.h"
#include "wizard/dialogs.h"
#include "wizard/device_request.h"
#include "wizard/validate_ip.h"

namespace {

const uint32_t PC = 0x7F000001, DEVICE = 0x7F000002;
ProgramVariant g_probe_variant;

int report_found(void* window) {
  sleep_ms(300);
  ui_send_command((ui_window)window, CMD_LOCATE_FOUND);
  return 0;
}

void locate_stand_in(ui_window window) { thread_start(report_found, (void*)window); }

}  // namespace

int program_main(void) {
  g_probe_variant = fwrescue_variant;
  g_probe_variant.connecting_opened_in_recovery = locate_stand_in;
  g_variant = &g_probe_variant;
  ui_set_templates(fwrescue_dialogs, FWRESCUE_DIALOG_COUNT);
  g_app.mode = MODE_RECOVERY;
  snprintf(g_app.device_text, sizeof g_app.device_text, "%s", "QX0012AB");

  int result = run_device_request(PC, HTTP_FIRST_LOCAL_PORT, DEVICE, HTTP_DEVICE_PORT,
                                  "/admin/advanced", g_app.response_buffer, RESPONSE_LIMIT);
  char text[64];
  snprintf(text, sizeof text, "returned %d", result);
  ui_message_box(UI_NO_WINDOW, text, "probe");
  return 1;
}
