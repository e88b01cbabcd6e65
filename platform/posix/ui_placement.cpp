// Placement and message boxes of the Linux dialog engine. The engine keeps a pixel
// rectangle per window on a 1024 x 768 screen so the centring arithmetic runs as on
// Windows; the tty front end draws with its own cell mapping.
#include "ui_internal.h"

enum { UI_SCREEN_WIDTH = 1024, UI_SCREEN_HEIGHT = 768 };

bool ui_window_rect(ui_window window, int* left, int* top, int* right, int* bottom) {
  ui_lock();
  UiWindow* w = ui_find(window);
  if (w) {
    if (left) *left = w->left;
    if (top) *top = w->top;
    if (right) *right = w->right;
    if (bottom) *bottom = w->bottom;
  }
  ui_unlock();
  return w != nullptr;
}

void ui_screen_size(int* width, int* height) {
  if (width) *width = UI_SCREEN_WIDTH;
  if (height) *height = UI_SCREEN_HEIGHT;
}

void ui_move_window(ui_window window, int x, int y) {
  ui_lock();
  UiWindow* w = ui_find(window);
  if (w) {
    w->right = x + (w->right - w->left);
    w->bottom = y + (w->bottom - w->top);
    w->left = x;
    w->top = y;
    w->z = ++g_ui.next_z;
  }
  ui_unlock();
  if (w) ui_notify_simple(window, UI_CHANGE_MOVE, 0, nullptr, x, y);
}

void ui_message_box(ui_window owner, const char* text, const char* caption) {
  // An owner that no longer exists makes the box ownerless, as on Windows.
  ui_lock();
  if (owner != UI_NO_WINDOW && !ui_find(owner)) owner = UI_NO_WINDOW;
  const FrontEnd* f = g_ui.front_end;
  ui_unlock();
  if (f && f->message_box) f->message_box(owner, text ? text : "", caption ? caption : "");
}
