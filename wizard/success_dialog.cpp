// The success dialog (111, or the wide 113): what the device reports after the upload.
#include <stdio.h>

#include "app_state.h"
#include "dialog_ids.h"
#include "dialog_support.h"
#include "dialogs.h"

static const char kSuccessText[] =
    "Your QOX has been successfully\r\nupgraded to the version shown\r\nbelow.";

int success_dialog_proc(ui_window window, UiEvent event, int id) {
  if (event == UI_OPEN) {
    char caption[96];
    snprintf(caption, sizeof caption, "QOX@%s Upgrade Successful!", g_app.device_text);
    ui_set_title(window, caption);
    ui_set_item_text(window, IDC_INTRO_TEXT, kSuccessText);
    // What the device reports now, after the upload: the proof that the upgrade took.
    ui_set_item_text(window, IDC_SUCCESS_VERSION, g_app.device_info.software_version);
    center_window(window);
    return 1;
  }
  return end_on_ok_or_cancel(window, id);
}
