// confirm_dialog: dialogs 103 and 304 (fwpush's two-image mode). Shows what the device
// told about itself and asks for the go-ahead; Upgrade has the focus, so Enter confirms.
#include <stdio.h>

#include "dialogs.h"
#include "app_state.h"
#include "dialog_ids.h"
#include "dialog_support.h"
#include "variant.h"

// The intro shown on its own outside the transition stage, and as the first part of the two-image
// note inside it.
static const char kConfirmIntro[] =
    "The following information was extracted\r\n"
    "from your QOX. Please click \"Upgrade\"\r\n"
    "if you would like to proceed. If you would\r\n"
    "like to quit click \"Cancel\".";

// The first %s takes kConfirmIntro and the second takes the transition image's version; the
// 512-byte note buffer holds the whole text.
static const char kTwoImageNote[] =
    "%s\r\n\r\nNote: Since your current firmware version\r\n"
    "is older than %s, this upgrade procedure\r\n"
    "requires additional steps and will be\r\n"
    "slightly longer.\r\n";

int confirm_dialog(ui_window window, UiEvent event, int id) {
  if (event == UI_OPEN) {
    char caption[160];
    // A null version gives the caption "Confirm Upgrade to Ver. " with nothing after it, and
    // snprintf cuts anything longer than 159 characters.
    snprintf(caption, sizeof caption, "Confirm Upgrade to Ver. %s",
             g_app.image.version ? g_app.image.version : "");
    ui_set_title(window, caption);

    // Only the transition stage adds the note, because it is the stage in which a second image is
    // delivered.
    if (g_app.image_stage.load() == IMAGE_STAGE_TRANSITION) {
      char note[512];
      snprintf(note, sizeof note, kTwoImageNote, kConfirmIntro,
               g_app.transition_image.version ? g_app.transition_image.version : "");
      ui_set_item_text(window, IDC_INTRO_TEXT, note);
    } else {
      ui_set_item_text(window, IDC_INTRO_TEXT, kConfirmIntro);
    }

    const DeviceInfo& info = g_app.device_info;
    ui_set_item_text(window, IDC_CONFIRM_SERIAL, info.serial_number);
    ui_set_item_text(window, IDC_CONFIRM_MAC, info.mac_address);
    ui_set_item_text(window, IDC_CONFIRM_SOFTWARE, info.software_version);
    ui_set_item_text(window, IDC_CONFIRM_HARDWARE, info.hardware_version);
    ui_set_item_text(window, IDC_CONFIRM_PRODUCT, info.product_name);
    center_window(window);
    return 1;  // the first tab stop, Upgrade, takes the focus
  }
  // OK ends the dialog with 1 and Cancel with 0; any other command returns 0, leaving it to the
  // default handling.
  return end_on_ok_or_cancel(window, id);
}
