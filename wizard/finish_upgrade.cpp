// finish_upgrade: the end of every run that reached the transfer, on the listener
// thread. The device writes the image and restarts while the upload dialog counts the
// reflash wait down; then its status page is read again, the reported version checked
// (fwpush) and the success dialog shown.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "finish_upgrade.h"
#include "wizard.h"
#include "../core/app_state.h"
#include "../core/dialog_ids.h"
#include "../core/dialog_support.h"
#include "../core/http_client.h"
#include "../platform/clock.h"
#include "../platform/thread.h"

enum { WAIT_UNIT_SHIFT = 5, WAIT_STEP_MS = 32, FWPUSH_POLLS = 10 };
static const uint32_t kUnitsPerWrap = 1u << 27;  // 2^32 ms in 32 ms units

static const char kSuccessText[] =
    "Your QOX has been successfully\r\nupgraded to the version shown\r\nbelow.";

int reflash_wait_units(const char* model_name, const ProgramVariant* variant) {
  if (strncmp(model_name, "QOX3000", 7) == 0 || strncmp(model_name, "QOX3300", 7) == 0) {
    return variant->wait_units_qox3000;
  }
  if (strncmp(model_name, "QOX7x7g", 7) == 0) return variant->wait_units_qox7x7g;
  return variant->wait_units_other;
}

int success_dialog_id(const char* model_name) {
  if (strncmp(model_name, "QOX3300", 7) == 0 || strncmp(model_name, "QOX7x7g", 7) == 0) {
    return DLG_SUCCESS_WIDE;
  }
  return DLG_SUCCESS;
}

uint32_t reflash_corrected_now(uint32_t start, uint32_t current) {
  return current < start ? current + kUnitsPerWrap : current;
}

void reflash_wait(ui_window upload_dialog, int units, const char* caption) {
  uint32_t start = clock_ms() >> WAIT_UNIT_SHIFT;
  ui_progress_range(upload_dialog, IDC_PROGRESS, 0, units);
  ui_progress_position(upload_dialog, IDC_PROGRESS, 0);
  if (caption != nullptr) ui_set_title(upload_dialog, caption);
  for (;;) {
    uint32_t now = reflash_corrected_now(start, clock_ms() >> WAIT_UNIT_SHIFT);
    ui_progress_position(upload_dialog, IDC_PROGRESS, (int)(now - start));
    ui_pump_all(upload_dialog);
    if (now >= start + (uint32_t)units) return;
    sleep_ms(WAIT_STEP_MS);
  }
}

int version_mismatch(int phone_model, const char* expected, const char* reported) {
  if (phone_model == 1) return 0;  // phone images carry no comparable version text
  return strcmp(expected ? expected : "", reported) != 0;
}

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
  if (id == IDC_OK) {
    ui_end_dialog(window, 1);
    return 1;
  }
  if (id == IDC_CANCEL) {
    ui_end_dialog(window, 0);
    return 1;
  }
  return 0;
}

static int poll_device(const TftpSession* session) {
  return run_device_request(session->local_address, HTTP_FIRST_LOCAL_PORT,
                            session->client_address, HTTP_DEVICE_PORT, "/admin/advanced",
                            g_app.response_buffer, RESPONSE_LIMIT);
}

static const char* stage_word(void) {
  return g_app.image_stage.load() == IMAGE_STAGE_TRANSITION ? "Transition" : "Target";
}

[[noreturn]] static void finish_rescue(TftpSession* session) {
  if (poll_device(session) <= 0) {
    show_error_box("Upgrade Failed: QOX not responding after firmware upload", nullptr);
  } else {
    ui_run_modal(success_dialog_id(g_app.model_name), success_dialog_proc);
  }
  free(session);
  end_process(0);
}

void finish_upgrade(TftpSession* session, int failed) {
  char caption[128];
  if (g_variant->rescue) {
    snprintf(caption, sizeof caption, "Updating Firmware to QOX@%s", g_app.device_text);
  } else {
    snprintf(caption, sizeof caption, "Updating %s Firmware to QOX@%s", stage_word(),
             g_app.device_text);
  }
  reflash_wait(session->upload_dialog, reflash_wait_units(g_app.model_name, g_variant), caption);
  ui_destroy(session->upload_dialog);
  session->upload_dialog = UI_NO_WINDOW;

  if (g_variant->rescue) finish_rescue(session);  // ends the process

  // fwpush from here on. The session stays the caller's: the listener needs its socket
  // for a second stage.
  if (failed) {
    show_error_box("Upgrade Failed: Firmware Upload Incomplete", nullptr);
    return;
  }
  int answered = 0;
  for (int i = 0; i < FWPUSH_POLLS && !answered; i++) answered = poll_device(session) > 0;
  if (!answered) {
    // Saying nothing here would leave the user guessing whether the device took the image.
    show_error_box("Upgrade Failed: QOX not responding after firmware upload", nullptr);
    return;
  }
  bool target = g_app.image_stage.load() == IMAGE_STAGE_TARGET;
  const char* expected = target ? g_app.image.version : g_app.transition_image.version;
  if (version_mismatch(g_app.phone_model, expected, g_app.device_info.software_version)) {
    show_error_box("Upgrade Failed: Version not matching", nullptr);
  }
  if (target) ui_run_modal(success_dialog_id(g_app.model_name), success_dialog_proc);
}
