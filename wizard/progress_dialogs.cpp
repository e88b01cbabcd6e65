// The waiting and upload dialogs and their captions.
#include "progress_dialogs.h"

#include <stdio.h>

#include "app_state.h"
#include "dialog_ids.h"
#include "dialog_support.h"
#include "dialogs.h"
#include "variant.h"

const char tftp_waiting_text[] =
    "Firmware upload will begin when the QOX is idle, where the QOX will request to "
    "download the firmware from this PC using TFTP at the first available UDP port "
    "starting at port number 69.\r\n\r\nIf firmware download does not start, please check "
    "that you have done the following: a) Hangup properly all the phones attached to the "
    "QOX, b) Disable any firewall software (such as Internet Connection Firewall) on this "
    "PC, and c) Make sure that this PC and the QOX are on the same LAN subnet; it will not "
    "work for example if this PC is behind a router while the QOX is in front of it.";

// Room for the longer, stage-naming caption plus device_text; snprintf cuts a longer caption short
// rather than overrun the buffer.
enum { CAPTION_SIZE = 160 };

// Both the waiting and the upload dialog run this procedure: on open it centres the window and
// returns 1, and Cancel destroys the window and ends the run through fail_and_exit. Every other
// event returns 0.
int progress_dialog_proc(ui_window window, UiEvent event, int id) {
  if (event == UI_OPEN) {
    center_window(window);
    return 1;
  }
  if (event == UI_COMMAND && id == IDC_CANCEL) {
    ui_destroy(window);
    fail_and_exit("Upgrade Failed: User Abort");
  }
  return 0;
}

ui_window open_waiting_dialog(void) {
  ui_window dialog = ui_open_modeless(DLG_WAITING, progress_dialog_proc);
  // The range matches the modulo in show_waiting_animation, so every position it sets stays inside
  // the bar.
  ui_progress_range(dialog, IDC_PROGRESS, 0, WAIT_ANIMATION_STEPS);
  ui_progress_position(dialog, IDC_PROGRESS, 0);
  ui_set_item_text(dialog, g_variant->waiting_text_control, tftp_waiting_text);
  return dialog;
}

void show_waiting_animation(ui_window dialog, uint32_t waited_ms) {
  // The bar goes round once per 1000 ms waited: after 2500 ms it stands at 500, and after 3000 ms
  // it is back at 0.
  ui_progress_position(dialog, IDC_PROGRESS, (int)(waited_ms % WAIT_ANIMATION_STEPS));
}

ui_window open_upload_dialog(uint32_t block_count) {
  ui_window dialog = ui_open_modeless(DLG_UPLOAD, progress_dialog_proc);
  // The bar's bound travels as a 16-bit value, like the block number.
  ui_progress_range(dialog, IDC_PROGRESS, 0, (int)(uint16_t)block_count);
  return dialog;
}

void show_upload_progress(ui_window dialog, uint32_t blocks, uint32_t bytes, uint32_t size) {
  char caption[CAPTION_SIZE];
  // The stage is read through load() because the listener loop stores a new stage between uploads.
  if (g_variant->upload_caption_names_stage) {
    bool transition = g_app.image_stage.load() == IMAGE_STAGE_TRANSITION;
    snprintf(caption, sizeof caption, "Uploading %s Firmware to QOX@%s %d/%d Bytes",
             transition ? "Transition" : "Target", g_app.device_text, (int)bytes, (int)size);
  } else {
    snprintf(caption, sizeof caption, "Uploading Firmware to QOX@%s %d/%d Bytes",
             g_app.device_text, (int)bytes, (int)size);
  }
  // The bar counts blocks, in the range open_upload_dialog set, while the caption counts bytes.
  ui_progress_position(dialog, IDC_PROGRESS, (int)blocks);
  ui_set_title(dialog, caption);
}
