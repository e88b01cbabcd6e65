// address_dialog: the procedure of address templates 101, 168 (fwrescue) and 305
// (fwpush). The user types the device's address and picks which of the PC's addresses
// the device should fetch the image from; a good address names the run's TFTP file.
#include <stdio.h>
#include <string.h>

#include "local_address_list.h"
#include "dialogs.h"
#include "validate_ip.h"
#include "app_state.h"
#include "dialog_ids.h"
#include "dialog_support.h"
#include "../core/firmware_image.h"
#include "variant.h"
#include "../platform/net.h"

static const char kIntroText[] = "This program will upgrade your QOX\r\nfirmware to:";

static const char kAdapterHelp[] =
    "To proceed, please provide the IP address\r\n"
    "of your QOX. To find out the IP address\r\n"
    "of your QOX, using a telephone handset,\r\n"
    "enter * * * *, option 110#, and write down\r\n"
    "the value. For example, 10.1.0.123\r\n"
    "\r\n"
    "Please enter IP address of your QOX:";

static const char kPhoneHelp[] =
    "To proceed, please provide the IP address\r\n"
    "of your QOX. To find out the IP address of\r\n"
    "your QOX, press the I button on the phone,\r\n"
    "select \"Network\" option, and check the\r\n"
    "value of \"Current IP\". For example, 10.1.0.13\r\n"
    "\r\n"
    "Please enter IP address of your QOX:";

static void on_open(ui_window window) {
  fill_local_address_list(window);

  char caption[64];
  if (g_variant->address_caption_names_model) {
    snprintf(caption, sizeof caption, "%s Firmware Upgrade", g_app.model_name);
  } else {
    snprintf(caption, sizeof caption, "QOX Firmware Upgrade");
  }
  ui_set_title(window, caption);
  ui_set_item_text(window, IDC_INTRO_TEXT, kIntroText);
  ui_set_item_text(window, IDC_ADDRESS_HELP, g_app.phone_model ? kPhoneHelp : kAdapterHelp);

  char version[160];
  snprintf(version, sizeof version, "Version %s", g_app.image.version ? g_app.image.version : "");
  ui_set_item_text(window, IDC_ADDRESS_VERSION, version);

  ui_set_focus(window, IDC_IP_ADDRESS);
  center_window(window);
}

// A new name on every valid OK: ".bi<stage>", so ".bi1" unless fwpush's two-image mode
// starts with the transition image (".bi0").
static void name_this_run(void) {
  char extension[8];
  snprintf(extension, sizeof extension, ".bi%d", g_app.image_stage.load());
  make_tftp_file_name(g_app.tftp_file_name, (int)sizeof g_app.tftp_file_name, extension);
}

static void on_ok(ui_window window) {
  int capacity = g_variant->address_text_max + 1;
  if (capacity > (int)sizeof g_app.device_text) capacity = (int)sizeof g_app.device_text;
  ui_get_item_text(window, IDC_IP_ADDRESS, g_app.device_text, capacity);
  validate_ip_text(g_app.device_text, &g_app.device_address);

  if (g_app.device_address == 0) {
    // device_text keeps the rejected text; the user corrects it in place.
    ui_message_box(window, "Invalid IP Address", "Error");
    ui_set_focus(window, IDC_IP_ADDRESS);
    return;
  }

  name_this_run();
  if (!selected_local_address(window, &g_app.local_address)) {
    // No address of the PC was listed: use the one the system would pick to reach the
    // device, so the upgrade command never tells the device to fetch from 0.0.0.0.
    g_app.local_address = net_route_source(g_app.device_address);
  }
  ui_end_dialog(window, 1);
}

int address_dialog(ui_window window, UiEvent event, int id) {
  if (event == UI_OPEN) {
    on_open(window);
    return 0;  // the focus is on the address control already
  }
  if (id == IDC_OK) {
    on_ok(window);
    return 1;
  }
  if (id == IDC_CANCEL) {
    ui_end_dialog(window, 0);
    return 1;
  }
  return 0;
}
