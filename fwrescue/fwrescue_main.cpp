// fwrescue's run: the welcome dialog chooses the upgrade path (as in fwpush, with
// fwrescue's address templates) or the recovery path. Ends after the address step close
// the recovery socket first; closing one that was never opened does nothing.
#include "program.h"

#include "../wizard/app_state.h"
#include "../wizard/dialog_ids.h"
#include "../wizard/dialog_support.h"
#include "../wizard/tftp_listener.h"
#include "../platform/ui.h"
#include "../recovery/recovery.h"
#include "../wizard/init_program.h"
#include "../wizard/main_sequence.h"
#include "../wizard/device_request.h"
#include "../wizard/dialogs.h"

static int end_with(const char* message) {
  if (message) show_error_box(message, nullptr);
  close_recovery_socket();
  return 0;
}

int fwrescue_main(void) {
  program_prepare(&fwrescue_variant);
  init_program();

  if (ui_run_modal(DLG_WELCOME, welcome_dialog) == 0) return 0;
  if (g_app.mode != MODE_UPGRADE) return run_recovery_path();

  if (ui_run_modal(DLG_WARNING, warning_dialog) == 0) return 0;
  if (!run_address_step()) return end_with(nullptr);
  if (query_device_status() <= 0) return end_with("Upgrade Failed: No Response From QOX");
  if (ui_run_modal(DLG_CONFIRM, confirm_dialog) == 0) return end_with("Upgrade Failed: User Abort");
  uint16_t port = start_tftp_listener(g_app.local_address, nullptr);
  send_upgrade_command(port);
  idle_forever();
}
