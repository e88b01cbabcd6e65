// The recovery dialog (142): the serial number of the device in recovery mode and the
// PC's interface to look for it on.
#include <stdio.h>

#include "../wizard/app_state.h"
#include "../wizard/dialog_ids.h"
#include "../wizard/dialog_support.h"
#include "../core/firmware_image.h"
#include "../wizard/local_address_list.h"
#include "../wizard/variant.h"
#include "recovery.h"

static const char recovery_intro[] =
    "You can use this utility to recover a QOX unit\r\nwith a corrupted firmware image to:";

static const char help_phone[] =
    "Before proceeding, please confirm that the IP\r\n"
    "Phone screen is showing the message:\r\n"
    "\"R.A.V. Phone In Recovery Mode\"\r\n"
    "Otherwise, restart this utility and select the\r\n"
    "[Upgrade Firmware] option. To continue, you must\r\n"
    "provide the serial number of the QOX unit.\r\n"
    "The serial number is printed on the bar code\r\n"
    "label located at the back cover of the unit.\r\n"
    "Please also make sure that the QOX is in the\r\n"
    "same subnet as this PC.\r\n";

static const char help_adapter[] =
    "Before proceeding, please confirm that the QOX's\r\n"
    "Status LED is blinking repeatedly with the pattern:\r\n"
    "short-short-short-long-long-short-short-short.\r\n"
    "Otherwise, restart this utility and select the\r\n"
    "[Upgrade Firmware] option. To continue, you must\r\n"
    "provide the serial number of the QOX unit.\r\n"
    "The serial number is printed on the bar code\r\n"
    "label located at the back cover of the unit.\r\n"
    "Please also make sure that the QOX is in the\r\n"
    "same subnet as this PC.\r\n";

static void recovery_dialog_open(ui_window window) {
  // With no address the list stays empty and nothing is selected.
  fill_local_address_list(window);

  char version[160];
  snprintf(version, sizeof version, "Version %s", g_app.image.version ? g_app.image.version : "");
  ui_set_item_text(window, IDC_WELCOME_TEXT, recovery_intro);
  ui_set_item_text(window, IDC_RECOVERY_VERSION, version);
  ui_set_item_text(window, IDC_RECOVERY_HELP, g_app.phone_model ? help_phone : help_adapter);
  ui_set_focus(window, IDC_RECOVERY_SERIAL);
  center_window(window);
}

static void recovery_dialog_continue(ui_window window) {
  make_tftp_file_name(g_app.tftp_file_name, (int)sizeof g_app.tftp_file_name, ".bin");
  // The field has upper-cased the letters as they were typed; 19 characters at most.
  ui_get_item_text(window, IDC_RECOVERY_SERIAL, g_app.recovery_serial,
                   RECOVERY_SERIAL_MAX + 1);
  int size = g_variant ? g_variant->device_text_size : 32;
  if (size > (int)sizeof g_app.device_text) size = (int)sizeof g_app.device_text;
  snprintf(g_app.device_text, (size_t)size, "%s", g_app.recovery_serial);
  // No entry picked (the PC has no address): 0, and the system picks the interface.
  if (!selected_local_address(window, &g_app.local_address)) g_app.local_address = 0;
  ui_end_dialog(window, 1);
}

int recovery_dialog(ui_window window, UiEvent event, int id) {
  if (event == UI_OPEN) {
    recovery_dialog_open(window);
    return 0;  // the focus is set
  }
  switch (id) {
    case IDC_OK:
      recovery_dialog_continue(window);
      return 1;
    case IDC_CANCEL:
      ui_end_dialog(window, 0);
      return 1;
  }
  return 0;
}
