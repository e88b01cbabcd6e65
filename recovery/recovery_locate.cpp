// The locate step behind the connecting dialog: a worker sends the locate request while
// a 100 ms timer on the dialog's own thread moves the bar; the worker reports
// CMD_LOCATE_FOUND (found; a command no key can give) or Cancel (not found) as a command
// it waits on.
//
// Only one locate request runs at a time. The exchange is not reentrant and
// recovery_reply has one owner; a connecting dialog that opens while a request still
// runs (the post-upload poll reopens it every few seconds) starts none and simply waits
// for its HTTP worker.
//
// Timers belong to the window's thread (Windows refuses SetTimer/KillTimer from another
// thread), so the timer is started in recovery_connecting_opened, on the dialog's thread,
// and the worker does not kill it: it marks the request finished, and the next tick on
// the dialog's thread kills the timer before touching the bar.
#include <atomic>

#include "../wizard/app_state.h"
#include "../wizard/dialog_ids.h"
#include "../platform/thread.h"
#include "recovery.h"

enum { RECOVERY_TIMER_MS = 100 };

static std::atomic<bool> locate_running{false};
// The window of the request that runs now, or of the last one; and whether that request
// has finished (its timer should stop).
static std::atomic<ui_window> locate_window{UI_NO_WINDOW};
static std::atomic<bool> locate_finished{true};

static int recovery_locate_thread(void* argument);
static void recovery_progress_timer(ui_window window, int timer_id);

void recovery_connecting_opened(ui_window window) {
  bool idle = false;
  if (!locate_running.compare_exchange_strong(idle, true)) return;
  locate_finished = false;
  locate_window = window;
  ui_set_timer(window, RECOVERY_TIMER_ID, RECOVERY_TIMER_MS, recovery_progress_timer);
  if (thread_start(recovery_locate_thread, (void*)window) == nullptr) {
    // No worker: the bar stops and the dialog's Cancel stays the way out.
    locate_finished = true;
    ui_kill_timer(window, RECOVERY_TIMER_ID);
    locate_running = false;
  }
}

static int recovery_locate_thread(void* argument) {
  ui_window window = (ui_window)argument;
  unsigned char request[RECOVERY_REQUEST_SIZE];
  build_recovery_request(request, RECOVERY_LOCATE, g_app.recovery_serial, 0, nullptr);
  bool found = send_recovery_request(request, g_app.recovery_reply, g_app.local_address);
  locate_finished = true;  // stops timer 1000 at its next tick, on the dialog's thread
  // The flag clears only after the dialog handled the outcome, so recovery_reply is
  // settled before another request may start. On Cancel the process ends in there.
  ui_send_command(window, found ? (int)CMD_LOCATE_FOUND : (int)IDC_CANCEL);
  locate_running = false;
  return 1;
}

static void recovery_progress_timer(ui_window window, int timer_id) {
  if (locate_finished || window != locate_window) {
    ui_kill_timer(window, timer_id);
    return;
  }
  g_app.recovery_progress++;
  if (g_app.recovery_progress > 100) g_app.recovery_progress = 0;
  ui_progress_position(window, IDC_PROGRESS, g_app.recovery_progress);
}
