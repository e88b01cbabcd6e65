// The Linux dialog engine's view of a front end (tty for people, scripted for tests).
//
// The engine (platform/posix/ui_*.cpp) keeps windows, controls and per-window
// queues; a front end shows them and feeds user input back through the engine_* calls.
// Exactly one front end is installed by the program's main() before the program entry.
//
// Hooks are called on the thread that made the change, without any engine lock held, so
// a hook may call the engine_* reads. Any hook may be null.
#pragma once
#include "../ui.h"

// What changed in a window (for a transcript or a precise redraw).
enum UiChangeKind {
  UI_CHANGE_TITLE,        // text: the new title
  UI_CHANGE_TEXT,         // control, text: as stored (upper-cased, dotted...)
  UI_CHANGE_LIST_ADD,     // control, text: the added entry
  UI_CHANGE_SELECT,       // control, a: index
  UI_CHANGE_FOCUS,        // control
  UI_CHANGE_RANGE,        // control, a: low, b: high
  UI_CHANGE_POSITION,     // control, a: position
  UI_CHANGE_TIMER_START,  // a: timer id, b: period
  UI_CHANGE_TIMER_STOP,   // a: timer id
  UI_CHANGE_END,          // a: result (ui_end_dialog, modal or modeless)
  UI_CHANGE_MOVE          // a: left, b: top
};

struct UiChange {
  UiChangeKind kind;
  int control;
  const char* text;
  int a, b;
  bool from_input;  // made by engine_input_* (the user), not by the program
};

struct FrontEnd {
  // A dialog window was created / changed (title, a control's text or value, focus) /
  // destroyed or hidden. Called on the thread that made the change. window_closed is
  // called while the window can still be read (engine_window_info says closing/hidden).
  void (*window_opened)(ui_window window, const DialogTemplate* tmpl);
  void (*window_changed)(ui_window window);
  void (*window_closed)(ui_window window);
  // A message box; returns when the user dismissed it.
  void (*message_box)(ui_window owner, const char* text, const char* caption);
  // The process is about to end (restore the terminal, write the transcript's last line).
  void (*process_ending)(int exit_code);
  // Added: the detail of a change, called just before window_changed.
  void (*item_changed)(ui_window window, const UiChange* change);
};

void frontend_install(const FrontEnd* front_end);
// The installed front end, null when none (the engine then shows nothing).
const FrontEnd* frontend_current(void);

// --- reads (any thread; a window being closed can still be read from window_closed) ---
enum { ENGINE_TEXT_MAX = 2048, ENGINE_LIST_MAX = 16, ENGINE_LIST_TEXT = 64 };

struct EngineWindowInfo {
  int template_id;
  char title[256];
  bool modal;
  bool visible;   // false once ended (modeless: hidden) or closing
  bool closing;   // ui_destroy / end of ui_run_modal in progress
  bool ended;
  int result;
  int focus;      // control id with the focus, 0 when none
  int left, top, right, bottom;  // pixels
  int control_count;
  int progress;   // position of the first progress bar, -1 when the window has none
};

struct EngineControl {
  int id;
  ControlKind kind;
  int x, y, width, height;  // dialog units, from the template
  unsigned style;
  char text[ENGINE_TEXT_MAX];  // a drop-down list reads its selected entry
  int list_count;
  int selected;
  int low, high, position;
};

bool engine_window_info(ui_window window, EngineWindowInfo* info);
// Control by index (0 .. control_count-1), in template order.
bool engine_control(ui_window window, int index, EngineControl* control);
// Entry of a drop-down list; false when there is none.
bool engine_list_entry(ui_window window, int control, int index, char* buffer, int capacity);
// The visible window on top (most recently opened or moved), UI_NO_WINDOW when none.
ui_window engine_top_window(void);

// --- input (any thread): queued to the window and applied by its owner's pumping ---
// Each returns false when the window does not exist or its queue is full.
bool engine_input_set_text(ui_window window, int control, const char* text);
bool engine_input_select(ui_window window, int control, int index);
bool engine_input_command(ui_window window, int id);
// Focus moves at once (it is the front end's own state, nobody is notified by message).
bool engine_input_focus(ui_window window, int control);

// Bounded copy: at most capacity-1 characters and a NUL (nothing when capacity <= 0).
void engine_copy_text(char* out, int capacity, const char* text);

// How the engine stores a text in a control of this kind and style (upper-case edits
// upper-case it, the IP address control keeps four dotted fields). Exposed for tests.
void engine_normalise_text(ControlKind kind, unsigned style, const char* text, char* out,
                           int capacity);
