// fwrescue's recovery steps after the welcome dialog: serial entry, locate, confirmation,
// TFTP listener on the group, start-download request; then the TFTP side ends the run.
#include "../wizard/app_state.h"
#include "../wizard/dialog_ids.h"
#include "../wizard/dialog_support.h"
#include "../wizard/tftp_listener.h"
#include "../platform/clock.h"
#include "../wizard/dialogs.h"
#include "../wizard/device_request.h"
#include "recovery.h"

enum { RECOVERY_IDLE_STEP_MS = 10 };

int run_recovery_path(void) {
  if (ui_run_modal(DLG_RECOVERY, recovery_dialog) == 0) return 0;

  // The connecting dialog in recovery mode starts the locate worker itself; it ends with
  // 1 when the device answered (a miss or Cancel ends the process in the dialog).
  int found = ui_run_modal(DLG_CONNECTING, connecting_dialog);
  if (found == 1) read_recovery_reply(g_app.recovery_reply, &g_app.device_info,
                                      &g_app.device_address);
  if (found != 1 || g_app.device_address == 0) {
    close_recovery_socket();
    return 0;
  }

  if (ui_run_modal(DLG_CONFIRM, confirm_dialog) == 0) {
    show_error_box("Upgrade Failed: User Abort", nullptr);
    close_recovery_socket();
    return 0;
  }

  uint16_t port = start_tftp_listener(g_app.local_address, RECOVERY_GROUP);
  if (port == 0) {
    // The listener could not join the group and runs no thread: nothing would ever end
    // the run, so say so (after the listener's own message) and stop here.
    fail_and_exit("Recovery Failed: Can't start the TFTP server");
  }

  unsigned char request[RECOVERY_REQUEST_SIZE];
  build_recovery_request(request, RECOVERY_START_DOWNLOAD, g_app.recovery_serial, port,
                         g_app.tftp_file_name);
  // Whatever comes back only overwrites recovery_reply, already copied above; a device
  // that stays silent may still send its read request.
  send_recovery_request(request, g_app.recovery_reply, g_app.local_address);

  for (;;) sleep_ms(RECOVERY_IDLE_STEP_MS);
}
