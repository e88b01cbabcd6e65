// Dialogs, as the programs need them.
//
// Every dialog is described once as data (DialogTemplate) and each backend renders that
// description: Win32 builds a real dialog from it, the Linux engine draws it in a
// terminal (tty) or plays it from a script (scripted, for tests).
//
// Windows and threads: a window belongs to the thread that created it. Its messages
// (commands from buttons, timer ticks, commands sent from other threads) wait in a queue
// and are delivered on that thread only: by a modal loop (ui_run_modal), or by the
// owner calling ui_pump_one / ui_pump_all while it does its own work.
//
// A dialog procedure gets UI_OPEN once (return 0 when it has set the focus itself, 1 to
// let the first tab stop take it), UI_COMMAND for buttons (id 1 OK, 2 Cancel; the close
// box and Esc arrive as command 2), and returns 1 when it handled the event, 0 to leave
// it to the default handling (which does nothing for a modeless dialog, and ends a modal
// one only through the procedure).
//
// ui_window is a handle, not a pointer: calls on a window that no longer exists do
// nothing (reads return empty/0), so a late command from a worker is harmless.
#pragma once
#include <stdint.h>

typedef uintptr_t ui_window;
#define UI_NO_WINDOW ((ui_window)0)

enum ControlKind {
  CTL_BUTTON,          // push button
  CTL_DEFAULT_BUTTON,  // default push button (Enter presses it)
  CTL_LABEL,           // static text (style may say right or centred)
  CTL_ICON,            // static icon; text holds the icon resource id in decimal
  CTL_EDIT,            // edit field; style: read-only, multi-line, password, upper-case, border...
  CTL_PROGRESS,        // progress bar
  CTL_DROPDOWN,        // drop-down list (not sorted)
  CTL_IPADDRESS        // IP address control: four fields, reads back dotted text
};

// Style bits of a control (the Win32 backend maps them onto window styles).
enum {
  ST_READONLY = 1 << 0,
  ST_MULTILINE = 1 << 1,
  ST_BORDER = 1 << 2,
  ST_NOTABSTOP = 1 << 3,
  ST_UPPERCASE = 1 << 4,
  ST_PASSWORD = 1 << 5,
  ST_AUTOHSCROLL = 1 << 6,
  ST_RIGHT = 1 << 7,
  ST_CENTER = 1 << 8,
  ST_VSCROLL = 1 << 9
};

#define UI_STATIC_ID (-1)  // id of controls nobody addresses (labels, icons)

struct ControlTemplate {
  int id;
  ControlKind kind;
  int x, y, width, height;  // dialog units
  unsigned style;
  const char* text;
};

struct DialogTemplate {
  int id;
  const char* caption;
  int width, height;  // dialog units
  const char* font;   // "MS Sans Serif"
  int font_points;    // 8
  const ControlTemplate* controls;
  int control_count;
};

// Whether Tab stops at such a control, in every backend and front end alike: buttons,
// edits (read-only ones too), lists and address controls, unless ST_NOTABSTOP.
bool ui_is_tab_stop(ControlKind kind, unsigned style);

enum UiEvent { UI_OPEN, UI_COMMAND };
typedef int (*ui_dialog_proc)(ui_window window, UiEvent event, int id);
typedef void (*ui_timer_proc)(ui_window window, int timer_id);

// The program's dialog templates; called once at start by the program entry.
void ui_set_templates(const DialogTemplate* templates, int count);
// Registers the common control classes (InitCommonControlsEx with these ICC_ bits).
void ui_init_common_controls(unsigned icc_classes);
// fwpush's hidden window class; false when the platform refuses.
bool ui_register_class(const char* class_name);

// Modal dialog without owner: runs until ui_end_dialog, returns its result.
int ui_run_modal(int template_id, ui_dialog_proc proc);
// Modeless dialog without owner, shown; UI_NO_WINDOW on failure.
ui_window ui_open_modeless(int template_id, ui_dialog_proc proc);
// Ends a modal dialog with a result (for a modeless one: hides it; ui_destroy removes it).
void ui_end_dialog(ui_window window, int result);
void ui_destroy(ui_window window);

void ui_set_title(ui_window window, const char* text);
void ui_set_item_text(ui_window window, int id, const char* text);
// Copies at most capacity-1 characters and a NUL; returns the length copied.
int ui_get_item_text(ui_window window, int id, char* buffer, int capacity);
void ui_set_focus(ui_window window, int id);
void ui_progress_range(ui_window window, int id, int low, int high);
void ui_progress_position(ui_window window, int id, int position);
void ui_list_add(ui_window window, int id, const char* text);
void ui_list_select(ui_window window, int id, int index);
// Selected index, -1 when none.
int ui_list_selected(ui_window window, int id);

// Message box with one OK button. owner UI_NO_WINDOW: task-modal without owner
// (MB_OK | MB_TASKMODAL); otherwise owned by that dialog (MB_OK). Returns when dismissed.
void ui_message_box(ui_window owner, const char* text, const char* caption);

// Delivers at most one waiting message of this window (and its controls); true if one was.
bool ui_pump_one(ui_window window);
// Delivers every waiting message of this window.
void ui_pump_all(ui_window window);
// From any thread: deliver command `id` to the window on its own thread and return once
// it was handled (SendMessage). Does nothing when the window no longer exists.
void ui_send_command(ui_window window, int id);

// Per-window timer, ticking on the window's own thread while its messages are pumped.
void ui_set_timer(ui_window window, int timer_id, int period_ms, ui_timer_proc proc);
void ui_kill_timer(ui_window window, int timer_id);

// Placement, in pixels (for centring).
bool ui_window_rect(ui_window window, int* left, int* top, int* right, int* bottom);
void ui_screen_size(int* width, int* height);
// Moves without resizing and to the top of the z-order (SetWindowPos, SWP_NOSIZE).
void ui_move_window(ui_window window, int x, int y);
