// Inside the Linux dialog engine: the window table shared by the ui_*.cpp files.
//
// One mutex guards everything here; one condition variable is broadcast on every change a
// waiter may care about (a message queued or delivered, a window ended or destroyed, a
// timer set). Dialog procedures, timer procedures and front-end hooks are always called
// with the lock released, and a window is found again by its handle afterwards, because
// any callback may have destroyed it.
#pragma once
#include <pthread.h>
#include <stdint.h>

#include "frontend.h"
#include "../limits.h"

enum {
  UI_MAX_WINDOWS = 16,
  UI_MAX_CONTROLS = MAX_DIALOG_CONTROLS,
  UI_MAX_TIMERS = 4,
  UI_QUEUE_MAX = 32,
  UI_INPUT_TEXT = 256,
  UI_TITLE_MAX = 256
};

struct UiControl {
  int id;
  ControlKind kind;
  int x, y, width, height;
  unsigned style;
  char text[ENGINE_TEXT_MAX];
  char list[ENGINE_LIST_MAX][ENGINE_LIST_TEXT];
  int list_count;
  int selected;
  int low, high, position;
};

// A sender waiting in ui_send_command owns one of these on its stack; the engine sets
// `done` (under the lock) once the command was delivered or can never be.
struct UiPendingSend {
  bool done;
};

enum UiMessageKind { MSG_COMMAND, MSG_SET_TEXT, MSG_SELECT };

struct UiMessage {
  UiMessageKind kind;
  int id;  // command id or control id
  int value;
  uint64_t order;  // global arrival order, so a thread's windows are served first come first
  UiPendingSend* pending;
  char text[UI_INPUT_TEXT];
};

struct UiTimer {
  bool active;
  int id;
  int period;
  uint32_t next_due;  // program clock
  ui_timer_proc proc;
};

struct UiWindow {
  bool used;
  bool closing;
  ui_window handle;
  const DialogTemplate* tmpl;
  ui_dialog_proc proc;
  pthread_t owner;
  bool modal, visible, ended;
  int result;
  char title[UI_TITLE_MAX];
  int focus;
  int left, top, right, bottom;
  uint64_t z;
  UiControl controls[UI_MAX_CONTROLS];
  int control_count;
  UiMessage queue[UI_QUEUE_MAX];
  int queue_head, queue_count;
  UiTimer timers[UI_MAX_TIMERS];
  // A thread in net_wait_event on this window: the pipe to write a byte into when a
  // message is queued or the window goes away.
  bool waited_on;
  int waiter_fd;
};

struct UiEngine {
  pthread_cond_t changed;
  UiWindow windows[UI_MAX_WINDOWS];
  ui_window next_handle;
  uint64_t next_order;
  uint64_t next_z;
  const DialogTemplate* templates;
  int template_count;
  const FrontEnd* front_end;
};

extern UiEngine g_ui;

void ui_lock(void);
void ui_unlock(void);
pthread_mutex_t* ui_mutex(void);
void ui_broadcast(void);
// Live window by handle (closing windows are dead to the program's calls); lock held.
UiWindow* ui_find(ui_window handle);
// Also finds a window that is closing (front-end reads from window_closed); lock held.
UiWindow* ui_find_any(ui_window handle);
UiControl* ui_find_control(UiWindow* w, int id);

// Front-end notifications; call without the lock.
void ui_notify_change(ui_window window, const UiChange* change);
void ui_notify_simple(ui_window window, UiChangeKind kind, int control, const char* text,
                      int a, int b);

// Window life (ui_windows.cpp).
ui_window ui_create_window(int template_id, ui_dialog_proc proc, bool modal);
// Sends UI_OPEN and applies the default focus.
void ui_open_window(ui_window window, ui_dialog_proc proc);

// Message delivery (ui_queue.cpp): delivers one waiting message or due timer of `only`
// (or of any window of the calling thread when `only` is UI_NO_WINDOW). Lock NOT held.
bool ui_deliver_one(ui_window only);
// Marks every queued send of a window as finished (the window is going away); lock held.
void ui_drop_queue(UiWindow* w);
// net_wait_event's side of the engine (ui_queue.cpp). ui_wait_begin: UI_WAIT_WORK when
// the window has work now (a message, a due timer); UI_WAIT_GONE when it no longer exists
// (nothing of it can end a wait); otherwise it registers wake_fd, shortens *ms (program
// clock, < 0 for none) to the window's next timer and gives UI_WAIT_REGISTERED.
// ui_wait_end unregisters. ui_has_work: a message waits or a timer is due. Lock NOT held.
enum UiWaitStart { UI_WAIT_WORK, UI_WAIT_GONE, UI_WAIT_REGISTERED };
UiWaitStart ui_wait_begin(ui_window window, int wake_fd, int* ms);
void ui_wait_end(ui_window window);
bool ui_has_work(ui_window window);
// Wakes a thread waiting on the window, if any; lock held.
void ui_wake_waiter(UiWindow* w);
// Applies an input text to a control as its style wants; lock held.
void ui_store_text(UiControl* c, const char* text);
