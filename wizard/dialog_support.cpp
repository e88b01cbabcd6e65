// The error box and the centring every dialog does when it opens.
#include "dialog_support.h"

#include "dialog_ids.h"

#include "../platform/thread.h"

static const char DEFAULT_CAPTION[] = "QOX Firwmare Upgrade Error";

void show_error_box(const char* message, const char* caption) {
  ui_message_box(UI_NO_WINDOW, message, caption ? caption : DEFAULT_CAPTION);
}

void fail_and_exit(const char* message) {
  show_error_box(message, nullptr);
  end_process(0);
}

int center_offset(int screen, int size) {
  // Arithmetic shift, not division: a window larger than the screen lands one pixel
  // further left/up on an odd difference, as the Windows build has always done.
  return (screen - size) >> 1;
}

void center_window(ui_window window) {
  int left, top, right, bottom;
  if (!ui_window_rect(window, &left, &top, &right, &bottom)) return;
  int screen_width = 0, screen_height = 0;
  ui_screen_size(&screen_width, &screen_height);
  ui_move_window(window, center_offset(screen_width, right - left),
                 center_offset(screen_height, bottom - top));
}

int end_on_ok_or_cancel(ui_window window, int id) {
  if (id != IDC_OK && id != IDC_CANCEL) return 0;
  ui_end_dialog(window, id == IDC_OK ? 1 : 0);
  return 1;
}
