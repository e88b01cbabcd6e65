// The connecting dialog (105): shown while a device request runs, and in fwrescue's
// recovery mode while the locate worker searches for the device.
//
// Cancel ends the run on the dialog's thread; the worker may be stuck in a connect or a
// receive, and nobody waits for it.
#include <stdio.h>

#include "app_state.h"
#include "device_request_window.h"
#include "dialog_ids.h"
#include "dialog_support.h"
#include "dialogs.h"
#include "variant.h"

static bool in_recovery_mode(void) { return g_app.mode == MODE_RECOVERY; }

int connecting_dialog(ui_window window, UiEvent event, int id) {
  if (event == UI_OPEN) {
    char caption[96];
    snprintf(caption, sizeof caption, "Connecting with QOX@%s", g_app.device_text);
    ui_set_title(window, caption);
    center_window(window);
    ui_progress_range(window, IDC_PROGRESS, 0, 100);
    if (in_recovery_mode() && g_variant->connecting_opened_in_recovery) {
      g_variant->connecting_opened_in_recovery(window);
    }
    return 1;
  }
  if (id == IDC_CANCEL) {
    ui_destroy(window);
    fail_and_exit(in_recovery_mode() ? "Recovery Failed: Cannot find the specified device!"
                                     : "Upgrade Failed: User Abort");
  }
  if (id == CMD_LOCATE_FOUND) {
    // Only the recovery locate worker sends this: the device was found. That ends the
    // modal search. Command 1 is not it: Enter gives 1 in a dialog without a default
    // button, and taking that for a find would read a reply that never came. A dialog
    // that run_device_request is showing stays as it is: hiding it would leave its HTTP
    // wait with nothing on screen and no Cancel.
    if (window != device_request_window()) ui_end_dialog(window, 1);
    return 1;
  }
  return 0;
}
