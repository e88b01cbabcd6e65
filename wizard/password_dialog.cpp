// password_dialog: dialog 104, asked by run_device_request when the device wants
// credentials the program does not have (or that it refused). OK stores the user name
// and password into the Digest state; Cancel stores nothing.
#include "dialogs.h"
#include "app_state.h"
#include "dialog_ids.h"
#include "dialog_support.h"

static const char kPasswordHelp[] =
    "This QOX requires a password in order to be\r\n"
    "upgraded. If you do not have administrator's\r\n"
    "privileges for this unit, please contact your\r\n"
    "Service Provider or network administrator,\r\n"
    "before proceeding.\r\n"
    "\r\n"
    "You must provide the QOX administrator's\r\n"
    "password to upgrade. If you are the administrator\r\n"
    "and forgot the password, you may perform a\r\n"
    "factory reset by entering * * * *, option 52947#,\r\n"
    "and value 1 from a telephone connected to the\r\n"
    "unit to be upgraded.\r\n"
    "\r\n"
    "* * * * * * * * * * *  Warning  * * * * * * * * * * *\r\n"
    "All settings will revert to default values\r\n"
    "after factory reset!  You may not be able to\r\n"
    "reestablish service after completing this upgrade\r\n"
    "without first reentering service configuration\r\n"
    "information.";

// The 128-byte fields are read with room for 126 characters and the NUL, one less than
// they could hold; the device firmware has the same limit.
enum { CREDENTIAL_READ_CAPACITY = 127 };

int password_dialog(ui_window window, UiEvent event, int id) {
  if (event == UI_OPEN) {
    ui_set_item_text(window, IDC_INTRO_TEXT, kPasswordHelp);
    // "admin" on every opening: a second prompt means the password was wrong, and the
    // user name is almost never the culprit.
    ui_set_item_text(window, IDC_PASSWORD_USER, "admin");
    ui_set_focus(window, IDC_PASSWORD_PASSWORD);
    center_window(window);
    return 0;
  }
  if (id == IDC_OK) {
    ui_get_item_text(window, IDC_PASSWORD_USER, g_app.digest.username, CREDENTIAL_READ_CAPACITY);
    ui_get_item_text(window, IDC_PASSWORD_PASSWORD, g_app.digest.password,
                     CREDENTIAL_READ_CAPACITY);
    ui_end_dialog(window, 1);
    return 1;
  }
  if (id == IDC_CANCEL) {
    ui_end_dialog(window, 0);
    return 1;
  }
  return 0;
}
