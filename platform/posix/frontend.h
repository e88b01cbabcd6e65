// The Linux dialog engine's view of a front end (tty for people, scripted for tests).
//
// The engine (platform/posix/ui_engine.cpp) keeps windows, controls and per-window
// queues; a front end shows them and feeds user input back through the engine_* calls.
// Exactly one front end is installed by the program's main() before the program entry.
#pragma once
#include "../ui.h"

struct FrontEnd {
  // A dialog window was created / changed (title, a control's text or value, focus) /
  // destroyed or hidden. Called on the thread that made the change.
  void (*window_opened)(ui_window window, const DialogTemplate* tmpl);
  void (*window_changed)(ui_window window);
  void (*window_closed)(ui_window window);
  // A message box; returns when the user dismissed it.
  void (*message_box)(ui_window owner, const char* text, const char* caption);
  // The process is about to end (restore the terminal, write the transcript's last line).
  void (*process_ending)(int exit_code);
};

void frontend_install(const FrontEnd* front_end);
