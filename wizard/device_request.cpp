// run_device_request: the one way the wizard fetches a device page.
//
// Each attempt opens connecting dialog 105 on the calling thread and runs one transaction
// on a worker thread while this thread keeps the dialog alive (so Cancel works even while
// the worker hangs in a connect). A Digest challenge brings the credentials prompt, or one
// silent retry when the device merely rolled its nonce after a good password.
#include "device_request.h"

#include "app_state.h"
#include "device_request_window.h"
#include "dialog_ids.h"
#include "dialog_support.h"
#include "dialogs.h"
#include "variant.h"
#include "../core/http_client.h"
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

int device_transaction(uint32_t local_address, uint16_t local_port, uint32_t device_address,
                       uint16_t device_port, const char* path, char* buffer, int limit) {
  HttpTransaction t = {{local_address, local_port, device_address, device_port},
                       g_variant->http_connect_attempts,
                       path,
                       buffer,
                       limit,
                       &g_app.digest,
                       &g_app.device_info,
                       0};
  switch (http_get(&t)) {
    case HTTP_ANSWERED:
      return t.length;
    case HTTP_NO_RESPONSE:
      return 0;
    case HTTP_CREDENTIALS_NEEDED:
      return -1;
    case HTTP_CANNOT_OPEN_SOCKET:
      fail_and_exit("Upgrade Failed: Can't open HTTP socket");
    case HTTP_CANNOT_BIND:
      fail_and_exit("Upgrade Failed: Can't bind HTTP socket");
    case HTTP_CANNOT_CONNECT:
      // fwpush made its attempts and calls it no response; fwrescue stops here.
      if (g_variant->connect_failure_fatal) fail_and_exit("Upgrade Failed: Can't connect to QOX");
      return 0;
  }
  return 0;
}

static int device_request_worker(void* argument) {
  const DeviceRequest* r = (const DeviceRequest*)argument;
  return device_transaction(r->local_address, r->local_port, r->device_address,
                            r->device_port, r->path, r->buffer, r->limit);
}

// Only the thread that runs a request and pumps its dialog reads or writes this, and a
// listener's post-upload poll runs on another thread than the main thread's requests.
static thread_local ui_window t_runner_dialog = UI_NO_WINDOW;

ui_window device_request_window(void) { return t_runner_dialog; }

// The bar's counters run on across the attempts of one call, so a prompt in between does
// not make the bar jump back.
struct RunnerCounters {
  int polls;           // 0..9
  int bar;             // 0..100
  int silent_retries;  // since the last credentials prompt
};

static int run_attempt(DeviceRequest* request, RunnerCounters* counters) {
  ui_window dialog = ui_open_modeless(DLG_CONNECTING, connecting_dialog);
  t_runner_dialog = dialog;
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
  t_runner_dialog = UI_NO_WINDOW;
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
