// Message queues, pumping, cross-thread commands and timers of the Linux dialog engine.
//
// Every message waits in its window's queue until the owner thread pumps: the modal loop,
// ui_pump_one / ui_pump_all, or ui_send_command called by the owner itself. Timer ticks
// are not queued; like the system's timer messages they are made up when the queue is
// empty and a timer is due, so a busy queue delays them and a thread that never pumps
// never sees them.
#include <string.h>
#include <unistd.h>

#include "../clock.h"
#include "ui_internal.h"

enum { UI_TIMER_MINIMUM = 10 };  // ms, as the system's timers

static UiMessage* queue_slot(UiWindow* w, int i) {
  return &w->queue[(w->queue_head + i) % UI_QUEUE_MAX];
}

void ui_drop_queue(UiWindow* w) {
  for (int i = 0; i < w->queue_count; i++) {
    UiMessage* m = queue_slot(w, i);
    if (m->pending) m->pending->done = true;
  }
  w->queue_count = 0;
}

// Appends a message; lock held. False when the queue is full.
static bool enqueue(UiWindow* w, UiMessageKind kind, int id, int value, const char* text,
                    UiPendingSend* pending) {
  if (w->queue_count >= UI_QUEUE_MAX) return false;
  UiMessage* m = queue_slot(w, w->queue_count);
  m->kind = kind;
  m->id = id;
  m->value = value;
  m->order = ++g_ui.next_order;
  m->pending = pending;
  engine_copy_text(m->text, sizeof m->text, text);
  w->queue_count++;
  ui_broadcast();
  ui_wake_waiter(w);
  return true;
}

void ui_wake_waiter(UiWindow* w) {
  if (!w->waited_on) return;
  // The pipe is non-blocking: a full one already holds a wake-up, which is enough.
  char byte = 1;
  if (write(w->waiter_fd, &byte, 1) < 0) {
  }
}

// Milliseconds until the window's next timer is due (0: due now), -1 when it has none;
// lock held.
static int next_timer_ms(const UiWindow* w, uint32_t now) {
  int best = -1;
  for (int k = 0; k < UI_MAX_TIMERS; k++) {
    const UiTimer* t = &w->timers[k];
    if (!t->active) continue;
    int32_t left = (int32_t)(t->next_due - now);
    int ms = left < 0 ? 0 : (int)left;
    if (best < 0 || ms < best) best = ms;
  }
  return best;
}

bool ui_has_work(ui_window window) {
  ui_lock();
  UiWindow* w = ui_find(window);
  bool work = !w || w->queue_count > 0 || next_timer_ms(w, clock_ms()) == 0;
  ui_unlock();
  return work;
}

UiWaitStart ui_wait_begin(ui_window window, int wake_fd, int* ms) {
  ui_lock();
  UiWindow* w = ui_find(window);
  UiWaitStart start = UI_WAIT_GONE;
  if (w != nullptr) {
    int timer = next_timer_ms(w, clock_ms());
    if (w->queue_count > 0 || timer == 0) {
      start = UI_WAIT_WORK;
    } else {
      if (timer > 0 && (*ms < 0 || timer < *ms)) *ms = timer;
      w->waited_on = true;
      w->waiter_fd = wake_fd;
      start = UI_WAIT_REGISTERED;
    }
  }
  ui_unlock();
  return start;
}

void ui_wait_end(ui_window window) {
  ui_lock();
  UiWindow* w = ui_find_any(window);
  if (w) w->waited_on = false;
  ui_unlock();
}

static bool owned_here(const UiWindow* w) { return pthread_equal(w->owner, pthread_self()); }

// Applies a message, lock NOT held; the message is a copy taken out of the queue.
static void apply(ui_window window, ui_dialog_proc proc, const UiMessage* m) {
  if (m->kind == MSG_COMMAND) {
    if (proc) proc(window, UI_COMMAND, m->id);
    return;
  }
  UiChange change = {UI_CHANGE_TEXT, m->id, nullptr, 0, 0, true};
  char stored[ENGINE_TEXT_MAX];
  ui_lock();
  UiControl* c = ui_find_control(ui_find(window), m->id);
  bool changed = false;
  if (c && m->kind == MSG_SET_TEXT && c->kind != CTL_DROPDOWN && c->kind != CTL_PROGRESS) {
    ui_store_text(c, m->text);
    engine_copy_text(stored, sizeof stored, c->text);
    change.text = stored;
    changed = true;
  } else if (c && m->kind == MSG_SELECT && c->kind == CTL_DROPDOWN && m->value >= -1 &&
             m->value < c->list_count) {
    c->selected = m->value;
    change.kind = UI_CHANGE_SELECT;
    change.a = m->value;
    changed = true;
  }
  ui_unlock();
  if (changed) ui_notify_change(window, &change);
}

bool ui_deliver_one(ui_window only) {
  ui_lock();
  // The oldest waiting message among the windows this call may serve.
  UiWindow* best = nullptr;
  for (int i = 0; i < UI_MAX_WINDOWS; i++) {
    UiWindow* w = &g_ui.windows[i];
    if (!w->used || w->closing || !owned_here(w)) continue;
    if (only != UI_NO_WINDOW && w->handle != only) continue;
    if (w->queue_count > 0 && (!best || queue_slot(w, 0)->order < queue_slot(best, 0)->order))
      best = w;
  }
  if (best) {
    UiMessage m = *queue_slot(best, 0);
    best->queue_head = (best->queue_head + 1) % UI_QUEUE_MAX;
    best->queue_count--;
    ui_broadcast();  // a sender may wait for room in this queue
    ui_window window = best->handle;
    ui_dialog_proc proc = best->proc;
    ui_unlock();
    apply(window, proc, &m);
    if (m.pending) {
      ui_lock();
      m.pending->done = true;
      ui_broadcast();
      ui_unlock();
    }
    return true;
  }
  // No message: one due timer tick, if any.
  uint32_t now = clock_ms();
  for (int i = 0; i < UI_MAX_WINDOWS; i++) {
    UiWindow* w = &g_ui.windows[i];
    if (!w->used || w->closing || !owned_here(w)) continue;
    if (only != UI_NO_WINDOW && w->handle != only) continue;
    for (int k = 0; k < UI_MAX_TIMERS; k++) {
      UiTimer* t = &w->timers[k];
      if (!t->active || (int32_t)(now - t->next_due) < 0) continue;
      t->next_due = now + (uint32_t)t->period;
      ui_window window = w->handle;
      ui_timer_proc proc = t->proc;
      int id = t->id;
      ui_unlock();
      if (proc) proc(window, id);
      return true;
    }
  }
  ui_unlock();
  return false;
}

bool ui_pump_one(ui_window window) {
  if (window == UI_NO_WINDOW) return false;
  return ui_deliver_one(window);
}

void ui_pump_all(ui_window window) {
  // Bounded, so a timer that is always due cannot hold the caller for ever.
  for (int i = 0; i < UI_QUEUE_MAX + UI_MAX_TIMERS + 1; i++)
    if (!ui_pump_one(window)) break;
}

void ui_send_command(ui_window window, int id) {
  ui_lock();
  UiWindow* w = ui_find(window);
  if (!w) {
    ui_unlock();
    return;
  }
  if (owned_here(w)) {
    ui_dialog_proc proc = w->proc;
    ui_unlock();
    if (proc) proc(window, UI_COMMAND, id);
    return;
  }
  // A full queue (input piled up while the owner was busy) is no reason to drop the
  // command: SendMessage always delivers, and a worker's lost OK or Cancel would leave
  // its dialog open for ever. Wait for room, or for the window to go away.
  while (w && w->queue_count >= UI_QUEUE_MAX) {
    pthread_cond_wait(&g_ui.changed, ui_mutex());
    w = ui_find(window);
  }
  UiPendingSend pending = {false};
  if (w && enqueue(w, MSG_COMMAND, id, 0, nullptr, &pending)) {
    while (!pending.done) pthread_cond_wait(&g_ui.changed, ui_mutex());
  }
  ui_unlock();
}

void ui_set_timer(ui_window window, int timer_id, int period_ms, ui_timer_proc proc) {
  if (period_ms < UI_TIMER_MINIMUM) period_ms = UI_TIMER_MINIMUM;
  ui_lock();
  UiWindow* w = ui_find(window);
  UiTimer* slot = nullptr;
  for (int k = 0; w && k < UI_MAX_TIMERS && !slot; k++)
    if (w->timers[k].active && w->timers[k].id == timer_id) slot = &w->timers[k];
  for (int k = 0; w && k < UI_MAX_TIMERS && !slot; k++)
    if (!w->timers[k].active) slot = &w->timers[k];
  if (slot) {
    slot->active = true;
    slot->id = timer_id;
    slot->period = period_ms;
    slot->proc = proc;
    slot->next_due = clock_ms() + (uint32_t)period_ms;
    ui_broadcast();
    ui_wake_waiter(w);
  }
  ui_unlock();
  if (slot) ui_notify_simple(window, UI_CHANGE_TIMER_START, 0, nullptr, timer_id, period_ms);
}

void ui_kill_timer(ui_window window, int timer_id) {
  ui_lock();
  UiWindow* w = ui_find(window);
  bool killed = false;
  for (int k = 0; w && k < UI_MAX_TIMERS; k++)
    if (w->timers[k].active && w->timers[k].id == timer_id) {
      w->timers[k].active = false;
      killed = true;
    }
  ui_unlock();
  if (killed) ui_notify_simple(window, UI_CHANGE_TIMER_STOP, 0, nullptr, timer_id, 0);
}

static bool input(ui_window window, UiMessageKind kind, int id, int value, const char* text) {
  ui_lock();
  UiWindow* w = ui_find(window);
  bool ok = w && enqueue(w, kind, id, value, text, nullptr);
  ui_unlock();
  return ok;
}

bool engine_input_set_text(ui_window window, int control, const char* text) {
  return input(window, MSG_SET_TEXT, control, 0, text);
}

bool engine_input_select(ui_window window, int control, int index) {
  return input(window, MSG_SELECT, control, index, nullptr);
}

bool engine_input_command(ui_window window, int id) {
  return input(window, MSG_COMMAND, id, 0, nullptr);
}
