// The welcome dialog (141): fwrescue's first question, upgrade or recovery.
#include "../wizard/app_state.h"
#include "../wizard/dialog_ids.h"
#include "../wizard/dialog_support.h"
#include "recovery.h"

static const char welcome_text[] =
    "Welcome to the Ondrel QOX Device Firmware Upgrade Utility!\r\n\r\n"
    "To begin, select the [Upgrade Firmware]\r\n"
    "option if you would like to upgrade the fimrware\r\n"
    "on a normal QOX unit.\r\n\r\n"
    "If your QOX has a corrupted image and the\r\n"
    "Status LED is blinking irratically, select\r\n"
    "the [Recover Firmware] option and follow the\r\n"
    "on-screen instructions.";

int welcome_dialog(ui_window window, UiEvent event, int id) {
  // On open this returns 1, where recovery_dialog returns 0 after setting its own focus.
  if (event == UI_OPEN) {
    ui_set_item_text(window, IDC_WELCOME_TEXT, welcome_text);
    center_window(window);
    return 1;
  }
  switch (id) {
    // Both choices end the dialog with 1, so g_app.mode alone tells the caller which path to take.
    case IDC_WELCOME_UPGRADE:
      g_app.mode = MODE_UPGRADE;
      ui_end_dialog(window, 1);
      return 1;
    case IDC_WELCOME_RECOVER:
      g_app.mode = MODE_RECOVERY;
      ui_end_dialog(window, 1);
      return 1;
    // Only the close box ends with 0, which lets the caller tell a dismissal from a choice.
    case IDC_CANCEL:  // the close box
      ui_end_dialog(window, 0);
      return 1;
  }
  // Any other command is left unhandled.
  return 0;
}
