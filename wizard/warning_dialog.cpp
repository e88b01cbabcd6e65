// warning_dialog: dialog 139, the warning before the upgrade path in both programs.
// Cancel holds the focus (and is the default button) so a hasty Enter stops the run.
#include <stdio.h>

#include "dialogs.h"
#include "app_state.h"
#include "dialog_ids.h"
#include "dialog_support.h"

static const char kWarningText[] =
    "WARNING: Forcing a firmware upgrade on your QOX\r\n"
    "without prior approval from your service provider or\r\n"
    "network administrator may cause interruption to your\r\n"
    "service.  If your QOX is managed by a service\r\n"
    "provider who retains administrative control of the\r\n"
    "device, please contact the service provider for\r\n"
    "authorization before proceeding.  In such cases, the\r\n"
    "most current, approved for service firmware is\r\n"
    "automatically provided by your service provider without\r\n"
    "any onus on the end user to upgrade manually.";

int warning_dialog(ui_window window, UiEvent event, int id) {
  if (event == UI_OPEN) {
    char caption[64];
    snprintf(caption, sizeof caption, "%s Firmware Upgrade", g_app.model_name);
    ui_set_title(window, caption);
    ui_set_item_text(window, IDC_WARNING_TEXT, kWarningText);
    ui_set_focus(window, IDC_CANCEL);
    center_window(window);
    return 0;  // focus set
  }
  return end_on_ok_or_cancel(window, id);
}
