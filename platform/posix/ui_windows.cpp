// Window life in the Linux dialog engine: creation from a template, modal runs, ending
// and destruction, and the reads the front ends draw from.
//
// Handles count up from 1 and are never reused, so a handle kept by a worker after its
// window died finds nothing and every call on it does nothing.
#include <string.h>
#include <time.h>

#include "../clock.h"
#include "ui_internal.h"

// Shared engine state; every field is read and written with g_engine_lock held (ui_lock),
// including by the other files of the engine.
UiEngine g_ui = {};
static pthread_mutex_t g_engine_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_once_t g_cond_once = PTHREAD_ONCE_INIT;

// Runs once through pthread_once in ui_lock. wait_for_work builds its absolute deadline from
// CLOCK_MONOTONIC, so the condition has to measure timeouts on that same clock.
static void init_cond(void) {
  // The condition waits on the monotonic clock so a clock change never stretches a wait.
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&g_ui.changed, &attr);
  pthread_condattr_destroy(&attr);
}

// The first call on any thread initialises g_ui.changed before the mutex is taken, so no thread
// can wait on or broadcast an uninitialised condition.
void ui_lock(void) {
  pthread_once(&g_cond_once, init_cond);
  pthread_mutex_lock(&g_engine_lock);
}
void ui_unlock(void) { pthread_mutex_unlock(&g_engine_lock); }
// Lets other files wait on g_ui.changed with the same mutex ui_lock takes, as ui_send_command does
// while it waits for room or for its send to finish.
pthread_mutex_t* ui_mutex(void) { return &g_engine_lock; }
// Wakes every waiter at once: modal loops in wait_for_work, senders waiting for queue room and
// senders waiting for their command to be applied. Each re-checks its own condition.
void ui_broadcast(void) { pthread_cond_broadcast(&g_ui.changed); }

// Also finds windows that are closing, so readers and the last step of remove_window still reach
// them. ui_find hides those, so no new work is aimed at a dying window.
UiWindow* ui_find_any(ui_window handle) {
  if (handle == UI_NO_WINDOW) return nullptr;
  for (int i = 0; i < UI_MAX_WINDOWS; i++) {
    UiWindow* w = &g_ui.windows[i];
    if (w->used && w->handle == handle) return w;
  }
  return nullptr;
}

UiWindow* ui_find(ui_window handle) {
  UiWindow* w = ui_find_any(handle);
  return (w && !w->closing) ? w : nullptr;
}

// A null window gives null, so callers can pass ui_find's result straight in. UI_STATIC_ID never
// matches, and with duplicate ids the first control in the array wins.
UiControl* ui_find_control(UiWindow* w, int id) {
  if (!w || id == UI_STATIC_ID) return nullptr;
  for (int i = 0; i < w->control_count; i++)
    if (w->controls[i].id == id) return &w->controls[i];
  return nullptr;
}

void frontend_install(const FrontEnd* front_end) {
  ui_lock();
  g_ui.front_end = front_end;
  ui_unlock();
}

const FrontEnd* frontend_current(void) {
  ui_lock();
  const FrontEnd* f = g_ui.front_end;
  ui_unlock();
  return f;
}

// frontend_current takes and releases the lock, so both hooks run unlocked and may call back into
// the engine's reads. item_changed always comes before window_changed.
void ui_notify_change(ui_window window, const UiChange* change) {
  const FrontEnd* f = frontend_current();
  if (!f) return;
  if (f->item_changed) f->item_changed(window, change);
  if (f->window_changed) f->window_changed(window);
}

void ui_notify_simple(ui_window window, UiChangeKind kind, int control, const char* text,
                      int a, int b) {
  UiChange c = {kind, control, text, a, b, false};
  ui_notify_change(window, &c);
}

// Only the pointer is kept, and windows keep pointers into the array (w->tmpl), so the templates
// must outlive every window.
void ui_set_templates(const DialogTemplate* templates, int count) {
  ui_lock();
  g_ui.templates = templates;
  g_ui.template_count = count;
  ui_unlock();
}

void ui_init_common_controls(unsigned icc_classes) { (void)icc_classes; }

// Succeeds for any non-null name; nothing is recorded.
bool ui_register_class(const char* class_name) { return class_name != nullptr; }

// With duplicate template ids the last one wins. Returns UI_NO_WINDOW when the id is unknown or
// all UI_MAX_WINDOWS slots are used.
ui_window ui_create_window(int template_id, ui_dialog_proc proc, bool modal) {
  ui_lock();
  const DialogTemplate* t = nullptr;
  for (int i = 0; i < g_ui.template_count; i++)
    if (g_ui.templates[i].id == template_id) t = &g_ui.templates[i];
  UiWindow* w = nullptr;
  for (int i = 0; t && i < UI_MAX_WINDOWS && !w; i++)
    if (!g_ui.windows[i].used) w = &g_ui.windows[i];
  if (!w) {
    ui_unlock();
    return UI_NO_WINDOW;
  }
  // The slot may hold a dead window's queue, timers and flags; zeroing it resets them all.
  memset(w, 0, sizeof(*w));
  w->used = true;
  // Handles start at 1 and are never reused.
  w->handle = ++g_ui.next_handle;
  w->tmpl = t;
  w->proc = proc;
  w->owner = pthread_self();
  w->modal = modal;
  w->visible = true;
  engine_copy_text(w->title, sizeof w->title, t->caption);
  // Pixels as Windows gives them for MS Sans Serif 8: 6 x 13 base units.
  w->right = t->width * 6 / 4;
  // For example, a template of 200 by 100 units gives right = 200*6/4 = 300 and bottom = 100*13/8
  // = 162; integer division truncates.
  w->bottom = t->height * 13 / 8;
  // The newest window gets the highest z, which engine_top_window uses to pick the top window.
  w->z = ++g_ui.next_z;
  // Controls past UI_MAX_CONTROLS are dropped without notice.
  int n = t->control_count < UI_MAX_CONTROLS ? t->control_count : UI_MAX_CONTROLS;
  for (int i = 0; i < n; i++) {
    const ControlTemplate* ct = &t->controls[i];
    UiControl* c = &w->controls[i];
    c->id = ct->id;
    c->kind = ct->kind;
    c->x = ct->x;
    c->y = ct->y;
    c->width = ct->width;
    c->height = ct->height;
    c->style = ct->style;
    // -1 means no selection; engine_control then shows a dropdown's text as empty.
    c->selected = -1;
    c->high = 100;  // a progress bar's default range, as on Windows
    // These kinds keep no text of their own: a dropdown shows its selected list entry, and a
    // progress bar shows its position.
    if (ct->kind == CTL_PROGRESS || ct->kind == CTL_DROPDOWN)
      c->text[0] = 0;
    else
      ui_store_text(c, ct->text ? ct->text : "");
  }
  w->control_count = n;
  // The handle and front end are copied before unlocking, so window_opened runs without the engine
  // lock held.
  ui_window handle = w->handle;
  const FrontEnd* f = g_ui.front_end;
  ui_unlock();
  if (f && f->window_opened) f->window_opened(handle, t);
  return handle;
}

void ui_open_window(ui_window window, ui_dialog_proc proc) {
  // A zero from UI_OPEN leaves focus to the dialog procedure. Without a procedure, focus goes to
  // the first tab stop in template order, as it does for a nonzero result.
  int wants_default_focus = proc ? proc(window, UI_OPEN, 0) : 1;
  if (!wants_default_focus) return;
  ui_lock();
  UiWindow* w = ui_find(window);
  int first = 0;
  for (int i = 0; w && i < w->control_count && !first; i++)
    if (ui_is_tab_stop(w->controls[i].kind, w->controls[i].style)) first = w->controls[i].id;
  ui_unlock();
  if (first) ui_set_focus(window, first);
}

// Takes the window out of the table after telling the front end (which may still read it).
static void remove_window(ui_window window) {
  // This runs in two phases. The window is first marked closing and emptied, and the front end is
  // told while the slot is still readable through ui_find_any (info.closing is true). Only after
  // that is the slot freed.
  ui_lock();
  UiWindow* w = ui_find(window);
  if (!w) {
    ui_unlock();
    return;
  }
  w->closing = true;
  w->visible = false;
  // Each dropped message that has a pending send is marked done, and the broadcast two lines down
  // then releases ui_send_command callers blocked on it.
  ui_drop_queue(w);
  ui_wake_waiter(w);
  ui_broadcast();
  const FrontEnd* f = g_ui.front_end;
  ui_unlock();
  if (f && f->window_closed) f->window_closed(window);
  ui_lock();
  // The lookup uses ui_find_any because ui_find no longer sees a closing window.
  w = ui_find_any(window);
  if (w) w->used = false;
  ui_broadcast();
  ui_unlock();
}

// Real milliseconds until the program clock reaches `due`, at the current speed.
static long real_wait_ms(uint32_t now, uint32_t due) {
  // The signed difference survives wrap-around of the 32-bit clock. For example, ahead 250 at
  // speed 4 gives (250+3)/4 = 63 ms; rounding up means the wait never ends before the timer is
  // due.
  int32_t ahead = (int32_t)(due - now);
  if (ahead <= 0) return 0;
  unsigned speed = clock_speed();
  if (speed < 1) speed = 1;
  return (long)((ahead + speed - 1) / speed);
}

// Waits (lock held) until something changes or the next timer of this thread is due.
static void wait_for_work(void) {
  // Returns at once if any window of this thread has queued messages. Otherwise it sleeps, at most
  // 100 ms, until the earliest timer of those windows or until a broadcast. pthread_cond_timedwait
  // releases the lock while it sleeps.
  uint32_t now = clock_ms();
  long wait = 100;  // never sleep long: the clock speed may change meanwhile
  pthread_t self = pthread_self();
  for (int i = 0; i < UI_MAX_WINDOWS; i++) {
    UiWindow* w = &g_ui.windows[i];
    if (!w->used || w->closing || !pthread_equal(w->owner, self)) continue;
    if (w->queue_count > 0) return;
    for (int k = 0; k < UI_MAX_TIMERS; k++)
      if (w->timers[k].active) {
        long ms = real_wait_ms(now, w->timers[k].next_due);
        if (ms < wait) wait = ms;
      }
  }
  // A wait of 0 means a timer is already due, so control returns and the caller delivers the tick.
  if (wait <= 0) return;
  timespec until;
  clock_gettime(CLOCK_MONOTONIC, &until);
  // For example, tv_nsec 950000000 with wait 100 gives 1050000000 ns, which carries to tv_sec + 1
  // and tv_nsec 50000000.
  until.tv_nsec += (wait % 1000) * 1000000L;
  until.tv_sec += wait / 1000 + until.tv_nsec / 1000000000L;
  until.tv_nsec %= 1000000000L;
  // An early wake-up from a broadcast or a spurious return is harmless, because the modal loop
  // checks everything again.
  pthread_cond_timedwait(&g_ui.changed, &g_engine_lock, &until);
}

// Returns -1 if the window cannot be created. Otherwise it returns the result given to
// ui_end_dialog, or 0 if the window was destroyed some other way.
int ui_run_modal(int template_id, ui_dialog_proc proc) {
  ui_window window = ui_create_window(template_id, proc, true);
  if (window == UI_NO_WINDOW) return -1;
  ui_open_window(window, proc);
  int result = 0;
  for (;;) {
    ui_lock();
    UiWindow* w = ui_find(window);
    if (!w || w->ended) {
      if (w) result = w->result;
      ui_unlock();
      break;
    }
    ui_unlock();
    // A modal loop serves every window of its thread, as the system's modal loop does.
    if (ui_deliver_one(UI_NO_WINDOW)) continue;
    ui_lock();
    w = ui_find(window);
    // The window is checked again under the lock, because ui_end_dialog may have run between the
    // unlock above and here; without this check, its broadcast could be missed and the loop would
    // sleep needlessly.
    if (w && !w->ended) wait_for_work();
    ui_unlock();
  }
  // A modal window is removed only here, after its loop has seen that it ended.
  remove_window(window);
  return result;
}

ui_window ui_open_modeless(int template_id, ui_dialog_proc proc) {
  ui_window window = ui_create_window(template_id, proc, false);
  if (window == UI_NO_WINDOW) return UI_NO_WINDOW;
  ui_open_window(window, proc);
  return window;
}

// Only the first call counts. A modal window is then removed by its loop. A modeless one stays in
// the table, hidden, until ui_destroy; window_closed is told now, and the scripted front end tells
// these cases apart by info.closing.
void ui_end_dialog(ui_window window, int result) {
  ui_lock();
  UiWindow* w = ui_find(window);
  if (!w || w->ended) {
    ui_unlock();
    return;
  }
  w->ended = true;
  w->result = result;
  w->visible = false;  // a modeless dialog is only hidden; ui_destroy removes it
  ui_broadcast();
  bool modal = w->modal;
  const FrontEnd* f = g_ui.front_end;
  ui_unlock();
  // UI_CHANGE_END always reaches the front end before window_closed.
  ui_notify_simple(window, UI_CHANGE_END, 0, nullptr, result, 0);
  if (!modal && f && f->window_closed) f->window_closed(window);
}

void ui_destroy(ui_window window) { remove_window(window); }

// progress is the position of the first progress control, or -1 when there is none. tmpl is never
// null, because ui_create_window refuses to create a window without a template.
static void fill_info(const UiWindow* w, EngineWindowInfo* info) {
  info->template_id = w->tmpl->id;
  engine_copy_text(info->title, sizeof info->title, w->title);
  info->modal = w->modal;
  info->visible = w->visible;
  info->closing = w->closing;
  info->ended = w->ended;
  info->result = w->result;
  info->focus = w->focus;
  info->left = w->left;
  info->top = w->top;
  info->right = w->right;
  info->bottom = w->bottom;
  info->control_count = w->control_count;
  info->progress = -1;
  for (int i = 0; i < w->control_count; i++)
    if (w->controls[i].kind == CTL_PROGRESS) {
      info->progress = w->controls[i].position;
      break;
    }
}

// Closing windows still answer, so the window_closed hook can read what it is losing.
bool engine_window_info(ui_window window, EngineWindowInfo* info) {
  ui_lock();
  UiWindow* w = ui_find_any(window);
  if (w) fill_info(w, info);
  ui_unlock();
  return w != nullptr;
}

// index is the position in the control array, not the control id. A dropdown's text is its
// selected entry, or empty when nothing valid is selected.
bool engine_control(ui_window window, int index, EngineControl* control) {
  ui_lock();
  UiWindow* w = ui_find_any(window);
  bool ok = w && index >= 0 && index < w->control_count;
  if (ok) {
    const UiControl* c = &w->controls[index];
    control->id = c->id;
    control->kind = c->kind;
    control->x = c->x;
    control->y = c->y;
    control->width = c->width;
    control->height = c->height;
    control->style = c->style;
    if (c->kind == CTL_DROPDOWN)
      engine_copy_text(control->text, sizeof control->text,
                c->selected >= 0 && c->selected < c->list_count ? c->list[c->selected] : "");
    else
      engine_copy_text(control->text, sizeof control->text, c->text);
    control->list_count = c->list_count;
    control->selected = c->selected;
    control->low = c->low;
    control->high = c->high;
    control->position = c->position;
  }
  ui_unlock();
  return ok;
}

// The control is found by id. Returns false for an unknown window or control, or when the index is
// out of range.
bool engine_list_entry(ui_window window, int control, int index, char* buffer, int capacity) {
  ui_lock();
  UiControl* c = ui_find_control(ui_find_any(window), control);
  bool ok = c && index >= 0 && index < c->list_count;
  if (ok) engine_copy_text(buffer, capacity, c->list[index]);
  ui_unlock();
  return ok;
}

// Returns the visible, non-closing window with the highest z. Every window has z >= 1, so one
// beats the starting 0. Returns UI_NO_WINDOW when none qualify, and hidden ended modeless windows
// are skipped.
ui_window engine_top_window(void) {
  ui_lock();
  ui_window top = UI_NO_WINDOW;
  uint64_t z = 0;
  for (int i = 0; i < UI_MAX_WINDOWS; i++) {
    const UiWindow* w = &g_ui.windows[i];
    if (w->used && !w->closing && w->visible && w->z > z) {
      z = w->z;
      top = w->handle;
    }
  }
  ui_unlock();
  return top;
}
