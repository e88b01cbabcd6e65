// Titles and controls of the Linux dialog engine: texts, focus, progress bars and
// drop-down lists, each change reported to the front end after the lock is released.
#include <ctype.h>
#include <string.h>

#include "ui_internal.h"

// Bounded copy: at most capacity-1 characters and a NUL.
void engine_copy_text(char* out, int capacity, const char* text) {
  // With capacity 0 or less nothing is written, not even a NUL; a null text gives an empty string.
  if (capacity <= 0) return;
  int n = 0;
  if (text)
    while (text[n] && n < capacity - 1) {
      out[n] = text[n];
      n++;
    }
  out[n] = 0;
}

// The IP address control keeps four fields of at most three digits each, 0..255; blank
// fields read as 0 and anything but digits and dots is refused as it is typed.
static void normalise_address(const char* text, char* out, int capacity) {
  unsigned field[4] = {0, 0, 0, 0};
  int digits = 0, index = 0;
  for (const char* p = text; *p && index < 4; p++) {
    if (*p == '.') {
      index++;
      digits = 0;
    } else if (isdigit((unsigned char)*p) && digits < 3) {
      field[index] = field[index] * 10 + (unsigned)(*p - '0');
      digits++;
    }
  }
  for (int i = 0; i < 4; i++)
    if (field[i] > 255) field[i] = 255;
  if (capacity > 0) {
    char buffer[16];
    int n = 0;
    for (int i = 0; i < 4; i++) {
      char part[4];
      int len = 0;
      unsigned v = field[i];
      // Digits come out least significant first and are reversed into buffer; the do-while writes
      // at least one digit, so a zero field reads "0".
      do {
        part[len++] = (char)('0' + v % 10);
        v /= 10;
      } while (v);
      while (len) buffer[n++] = part[--len];
      if (i < 3) buffer[n++] = '.';
    }
    buffer[n] = 0;
    engine_copy_text(out, capacity, buffer);
  }
}

void engine_normalise_text(ControlKind kind, unsigned style, const char* text, char* out,
                           int capacity) {
  if (!text) text = "";
  if (kind == CTL_IPADDRESS) {
    normalise_address(text, out, capacity);
    return;
  }
  engine_copy_text(out, capacity, text);
  // Upper-casing runs on the already truncated copy, so it never reads past capacity.
  if (kind == CTL_EDIT && (style & ST_UPPERCASE))
    for (char* p = out; *p; p++) *p = (char)toupper((unsigned char)*p);
}

void ui_store_text(UiControl* c, const char* text) {
  engine_normalise_text(c->kind, c->style, text, c->text, sizeof c->text);
}

void ui_set_title(ui_window window, const char* text) {
  // The title is copied out under the lock so the hook, called after unlocking, gets the stored
  // text even if another thread changes it meanwhile.
  char copy[UI_TITLE_MAX];
  ui_lock();
  UiWindow* w = ui_find(window);
  if (w) {
    engine_copy_text(w->title, sizeof w->title, text);
    engine_copy_text(copy, sizeof copy, w->title);
  }
  ui_unlock();
  if (w) ui_notify_simple(window, UI_CHANGE_TITLE, 0, copy, 0, 0);
}

void ui_set_item_text(ui_window window, int id, const char* text) {
  char copy[ENGINE_TEXT_MAX];
  ui_lock();
  UiControl* c = ui_find_control(ui_find(window), id);
  // Progress bars and drop-down lists refuse text: their state is the position and the list, so
  // nothing is stored or reported.
  bool ok = c && c->kind != CTL_PROGRESS && c->kind != CTL_DROPDOWN;
  if (ok) {
    ui_store_text(c, text);
    // The notification carries the stored, normalised text, not the caller's input.
    engine_copy_text(copy, sizeof copy, c->text);
  }
  ui_unlock();
  if (ok) ui_notify_simple(window, UI_CHANGE_TEXT, id, copy, 0, 0);
}

int ui_get_item_text(ui_window window, int id, char* buffer, int capacity) {
  // Returns the length copied. A missing window or control, or a progress bar, gives an empty
  // buffer and 0.
  if (!buffer || capacity <= 0) return 0;
  buffer[0] = 0;
  ui_lock();
  UiControl* c = ui_find_control(ui_find(window), id);
  if (c) {
    // A drop-down gives its selected entry, or an empty string when nothing is selected.
    if (c->kind == CTL_DROPDOWN)
      engine_copy_text(buffer, capacity,
                c->selected >= 0 && c->selected < c->list_count ? c->list[c->selected] : "");
    else if (c->kind != CTL_PROGRESS)
      engine_copy_text(buffer, capacity, c->text);
  }
  ui_unlock();
  return (int)strlen(buffer);
}

// Shared by the program's and the front end's focus calls. The focus is reported even when it does
// not change; false when the window or control is not found.
static bool set_focus(ui_window window, int id, bool from_input) {
  ui_lock();
  UiWindow* w = ui_find(window);
  bool ok = w && ui_find_control(w, id);
  if (ok) w->focus = id;
  ui_unlock();
  if (ok) {
    UiChange c = {UI_CHANGE_FOCUS, id, nullptr, 0, 0, from_input};
    ui_notify_change(window, &c);
  }
  return ok;
}

void ui_set_focus(ui_window window, int id) { set_focus(window, id, false); }

bool engine_input_focus(ui_window window, int control) { return set_focus(window, control, true); }

void ui_progress_range(ui_window window, int id, int low, int high) {
  ui_lock();
  UiControl* c = ui_find_control(ui_find(window), id);
  bool ok = c && c->kind == CTL_PROGRESS;
  if (ok) {
    c->low = low;
    c->high = high;
    // The old position is pulled into the new range: position 50 with range 0..10 becomes 10.
    if (c->position < low) c->position = low;
    if (c->position > high) c->position = high;
  }
  ui_unlock();
  if (ok) ui_notify_simple(window, UI_CHANGE_RANGE, id, nullptr, low, high);
}

void ui_progress_position(ui_window window, int id, int position) {
  ui_lock();
  UiControl* c = ui_find_control(ui_find(window), id);
  bool ok = c && c->kind == CTL_PROGRESS;
  if (ok) {
    // The bar clamps to its range, as the system's progress control does.
    if (position < c->low) position = c->low;
    if (position > c->high) position = c->high;
    // Only a real change is reported: at 100 in 0..100, setting 150 clamps to 100 and sends
    // nothing.
    ok = c->position != position;
    c->position = position;
  }
  ui_unlock();
  if (ok) ui_notify_simple(window, UI_CHANGE_POSITION, id, nullptr, position, 0);
}

void ui_list_add(ui_window window, int id, const char* text) {
  char copy[ENGINE_LIST_TEXT];
  ui_lock();
  UiControl* c = ui_find_control(ui_find(window), id);
  // At most ENGINE_LIST_MAX entries are kept; further adds are dropped without a notification, and
  // each entry is cut to ENGINE_LIST_TEXT-1 characters.
  bool ok = c && c->kind == CTL_DROPDOWN && c->list_count < ENGINE_LIST_MAX;
  if (ok) {
    engine_copy_text(c->list[c->list_count], ENGINE_LIST_TEXT, text);
    engine_copy_text(copy, sizeof copy, c->list[c->list_count]);
    c->list_count++;
  }
  ui_unlock();
  if (ok) ui_notify_simple(window, UI_CHANGE_LIST_ADD, id, copy, 0, 0);
}

void ui_list_select(ui_window window, int id, int index) {
  ui_lock();
  UiControl* c = ui_find_control(ui_find(window), id);
  bool ok = c && c->kind == CTL_DROPDOWN;
  if (ok) {
    // An index outside the list clears the selection, as CB_SETCURSEL does.
    if (index < 0 || index >= c->list_count) index = -1;
    // The selection is reported even when unchanged, as -1 when cleared.
    c->selected = index;
  }
  ui_unlock();
  if (ok) ui_notify_simple(window, UI_CHANGE_SELECT, id, nullptr, index, 0);
}

int ui_list_selected(ui_window window, int id) {
  ui_lock();
  UiControl* c = ui_find_control(ui_find(window), id);
  // -1 for no selection, a missing window or control, or a control that is not a drop-down.
  int selected = (c && c->kind == CTL_DROPDOWN) ? c->selected : -1;
  ui_unlock();
  return selected;
}
