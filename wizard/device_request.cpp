// run_device_request: the one way the wizard fetches a device page.
//
// Each attempt opens connecting dialog 105 on the calling thread and runs one http_get
// on a worker thread while this thread keeps the dialog alive (so Cancel works even
// while the worker hangs in a connect). A Digest challenge brings the credentials prompt,
// or one silent retry when the device merely rolled its nonce after a good password.
#include <stdio.h>

#include "wizard.h"
#include "../core/app_state.h"
#include "../core/dialog_ids.h"
#include "../core/dialog_support.h"
#include "../core/http_client.h"
#include "../core/variant.h"
#include "../platform/clock.h"
#include "../platform/thread.h"

// What the worker needs for one transaction. Owned by run_device_request and alive until
// it returns; the worker only reads it.
struct DeviceRequest {
  uint32_t local_address;
  uint16_t local_port;
  uint32_t device_address;
  uint16_t device_port;
  const char* path;
  char* buffer;
  int limit;
};

int device_request_worker(void* argument) {
  const DeviceRequest* request = (const DeviceRequest*)argument;
  return http_get(request->local_address, request->local_port, request->device_address,
                  request->device_port, request->path, request->buffer, request->limit);
}

// The connecting dialog of the attempt run_device_request is running, if any. Written and
// read only on the thread that runs the request and pumps that dialog.
static ui_window g_runner_dialog = UI_NO_WINDOW;

static bool in_recovery_mode(void) {
  return g_variant->rescue && g_app.mode == MODE_RECOVERY;
}

int connecting_dialog(ui_window window, UiEvent event, int id) {
  if (event == UI_OPEN) {
    char caption[96];
    snprintf(caption, sizeof caption, "Connecting with QOX@%s", g_app.device_text);
    ui_set_title(window, caption);
    center_window(window);
    ui_progress_range(window, IDC_PROGRESS, 0, 100);
    if (in_recovery_mode() && g_variant->connecting_opened_in_recovery) {
      g_variant->connecting_opened_in_recovery(window);
    }
    return 1;
  }
  if (id == IDC_CANCEL) {
    // The worker may be stuck in a connect or a receive; nobody waits for it; the
    // process ends from here.
    ui_destroy(window);
    fail_and_exit(in_recovery_mode() ? "Recovery Failed: Cannot find the specified device!"
                                     : "Upgrade Failed: User Abort");
  }
  if (id == CMD_LOCATE_FOUND && g_variant->rescue) {
    // Only the recovery locate worker sends this: the device was found. That ends the
    // modal search. Command 1 is not it: Enter gives 1 in a dialog without a default
    // button, and taking that for a find would read a reply that never came. A dialog
    // that run_device_request is showing stays as it is: hiding it would leave its HTTP
    // wait with nothing on screen and no Cancel.
    if (window != g_runner_dialog) ui_end_dialog(window, 1);
    return 1;
  }
  return 0;
}

// The bar's counters run on across the attempts of one call, so a prompt in between does
// not make the bar jump back.
struct RunnerCounters {
  int polls;           // 0..9
  int bar;             // 0..100
  int silent_retries;  // since the last credentials prompt
};

static int run_attempt(DeviceRequest* request, RunnerCounters* counters) {
  ui_window dialog = ui_open_modeless(DLG_CONNECTING, connecting_dialog);
  g_runner_dialog = dialog;
  thread_handle worker = thread_start(device_request_worker, request);
  if (worker == nullptr) {
    ui_destroy(dialog);
    fail_and_exit("Upgrade Failed: Cannot start a network thread");
  }
  int result = 0;
  for (;;) {
    if (thread_has_ended(worker, &result)) break;
    ui_pump_one(dialog);
    sleep_ms(1);
    if (++counters->polls == 10) {
      ui_progress_position(dialog, IDC_PROGRESS, counters->bar);
      if (++counters->bar > 100) counters->bar = 0;
      counters->polls = 0;
    }
  }
  g_runner_dialog = UI_NO_WINDOW;
  ui_destroy(dialog);
  return result;
}

// After a challenge: ask the user, or retry once without asking when a password is held
// and the device only handed out a new nonce (its count is back at 0).
static void after_challenge(RunnerCounters* counters) {
  const DigestAuthState& digest = g_app.digest;
  if (digest.password[0] == '\0' || digest.nonce_count != 0 || counters->silent_retries > 0) {
    if (ui_run_modal(DLG_PASSWORD, password_dialog) == 0) {
      fail_and_exit("Upgrade Failed: User Abort");
    }
    counters->silent_retries = 0;
  } else {
    counters->silent_retries++;
  }
}

int run_device_request(uint32_t local_address, uint16_t local_port, uint32_t device_address,
                       uint16_t device_port, const char* path, char* buffer, int limit) {
  DeviceRequest request = {local_address, local_port, device_address, device_port,
                           path,          buffer,     limit};
  RunnerCounters counters = {0, 0, 0};
  for (;;) {
    int result = run_attempt(&request, &counters);
    if (result >= 0) return result;
    after_challenge(&counters);
  }
}
