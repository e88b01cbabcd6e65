// The two small services every dialog step uses.
//
// show_error_box: message box with OK only, no owner, task-modal; caption null means
// "QOX Firwmare Upgrade Error". fail_and_exit: show_error_box with the default caption,
// then end the process with exit code 0. center_window: middle of the primary screen,
// halves taken by arithmetic shift (a window wider than the screen gets a negative x).
#pragma once
#include "../platform/ui.h"

void show_error_box(const char* message, const char* caption);
[[noreturn]] void fail_and_exit(const char* message);
void center_window(ui_window window);
// The usual end of a modal dialog: OK ends it with 1, Cancel (and the close box) with 0;
// returns 1 when the command was one of those, 0 to leave it to the default handling.
int end_on_ok_or_cancel(ui_window window, int id);
// The arithmetic of center_window, apart for tests: position of a window of `size` on a
// screen of `screen` pixels.
int center_offset(int screen, int size);
