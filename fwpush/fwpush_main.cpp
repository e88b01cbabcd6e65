// fwpush's run: warning, address, device query, confirmation, then the TFTP listener
// and the upgrade command; from there the listener thread ends the process. Every end
// before that returns 0 to the platform's entry.
#include "program.h"

#include "../wizard/app_state.h"
#include "../wizard/dialog_ids.h"
#include "../wizard/dialog_support.h"
#include "../wizard/tftp_listener.h"
#include "../platform/ui.h"
#include "../wizard/init_program.h"
#include "../wizard/main_sequence.h"
#include "../wizard/device_request.h"
#include "../wizard/dialogs.h"

int fwpush_run(const ProgramVariant* variant) {
  program_prepare(variant);
  // The class is never used for a window; it is registered because the program always
  // has, and a platform that refuses it gets no run at all.
  if (!ui_register_class("QoxUpgrade")) return 0;
  init_program();

  if (ui_run_modal(DLG_WARNING, warning_dialog) == 0) return 0;
  if (!run_address_step()) return 0;
  if (query_device_status() <= 0) {
    show_error_box("Upgrade Failed: No Response From QOX", nullptr);
    return 0;
  }
  int two_image = g_app.image_stage.load() == IMAGE_STAGE_TRANSITION;
  if (ui_run_modal(two_image ? DLG_CONFIRM_TWO_IMAGE : DLG_CONFIRM, confirm_dialog) == 0) {
    show_error_box("Upgrade Failed: User Abort", nullptr);
    return 0;
  }
  uint16_t port = start_tftp_listener(g_app.local_address, nullptr);
  send_upgrade_command(port);
  if (!two_image) idle_forever();
  run_second_stage(port);
}

int fwpush_main(void) { return fwpush_run(&fwpush_variant); }
