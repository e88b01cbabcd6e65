// finish_upgrade: the end of every run that reached the transfer, on the listener
// thread. The device writes the image and restarts while the upload dialog counts the
// reflash wait down; then its status page is read again, the reported version checked
// (fwpush) and the success dialog shown.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "finish_upgrade.h"
#include "dialogs.h"
#include "device_request.h"
#include "app_state.h"
#include "dialog_ids.h"
#include "dialog_support.h"
#include "../core/http_client.h"
#include "../platform/clock.h"
#include "../platform/thread.h"

enum { WAIT_UNIT_SHIFT = 5, WAIT_STEP_MS = 32 };
static const uint32_t kUnitsPerWrap = 1u << 27;  // 2^32 ms in 32 ms units

int reflash_wait_units(const ModelRow* model, const ProgramVariant* variant) {
  return model != nullptr ? model->reflash_wait_units : variant->wait_units_unknown_model;
}

int success_dialog_id(const ModelRow* model) {
  return model != nullptr && model->wide_success ? DLG_SUCCESS_WIDE : DLG_SUCCESS;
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

static int poll_device(const TftpTransfer* transfer) {
  return run_device_request(transfer->local_address, HTTP_FIRST_LOCAL_PORT,
                            transfer->client_address, HTTP_DEVICE_PORT, "/admin/advanced",
                            g_app.response_buffer, RESPONSE_LIMIT);
}

static const char* stage_word(void) {
  return g_app.image_stage.load() == IMAGE_STAGE_TRANSITION ? "Transition" : "Target";
}

// The upgrade command's request may still wait for its reply (a device that keeps the
// connection open while it fetches and writes the image). Its reply buffer, DeviceInfo
// and Digest state are the poll's too, so the poll starts only once it has ended; the
// upload dialog stays live meanwhile, its Cancel the way out.
static void wait_for_upgrade_command(ui_window upload_dialog) {
  while (g_app.command_in_flight.load()) {
    ui_pump_all(upload_dialog);
    sleep_ms(WAIT_STEP_MS);
  }
}

// Polls the device until it answers, at most post_upload_polls times.
static bool device_answers(const TftpTransfer* transfer) {
  for (int i = 0; i < g_variant->post_upload_polls; i++)
    if (poll_device(transfer) > 0) return true;
  return false;
}

void finish_upgrade(TftpTransfer* transfer, int failed) {
  char caption[128];
  if (g_variant->upload_caption_names_stage) {
    snprintf(caption, sizeof caption, "Updating %s Firmware to QOX@%s", stage_word(),
             g_app.device_text);
  } else {
    snprintf(caption, sizeof caption, "Updating Firmware to QOX@%s", g_app.device_text);
  }
  reflash_wait(transfer->upload_dialog, reflash_wait_units(g_app.model, g_variant), caption);
  wait_for_upgrade_command(transfer->upload_dialog);
  ui_destroy(transfer->upload_dialog);
  transfer->upload_dialog = UI_NO_WINDOW;

  if (failed) {
    show_error_box("Upgrade Failed: Firmware Upload Incomplete", nullptr);
    return;
  }
  if (!device_answers(transfer)) {
    // Saying nothing here would leave the user guessing whether the device took the image.
    show_error_box("Upgrade Failed: QOX not responding after firmware upload", nullptr);
    if (g_variant->finish_ends_run) end_process(0);
    return;
  }
  bool target = g_app.image_stage.load() == IMAGE_STAGE_TARGET;
  if (g_variant->checks_version) {
    const char* expected = target ? g_app.image.version : g_app.transition_image.version;
    if (version_mismatch(g_app.phone_model, expected, g_app.device_info.software_version)) {
      show_error_box("Upgrade Failed: Version not matching", nullptr);
    }
  }
  if (target) ui_run_modal(success_dialog_id(g_app.model), success_dialog_proc);
  if (g_variant->finish_ends_run) end_process(0);
}
