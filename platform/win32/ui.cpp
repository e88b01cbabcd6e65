// Dialogs on USER32. Every dialog is built at run time from our DialogTemplate data and
// shares one dialog procedure, which turns window messages into the program's events:
// WM_INITDIALOG -> UI_OPEN, button clicks (and IDOK / IDCANCEL) -> UI_COMMAND, the close
// box -> command 2. Commands that the program's own threads send (ui_send_command) come by
// a message of ours, apart from the dialog manager's keyboard commands.
//
// Each open dialog owns a slot of a small fixed table (its index sits in DWLP_USER):
// the program's procedure, whether it runs modally, and its timers. A slot is claimed
// while the dialog is created and released when it is destroyed; only the window's own
// thread touches its slot after that, because timers set or stopped from another thread
// are handed to the owning thread with a sent message.
#include <windows.h>
#include <commctrl.h>
#include <stdint.h>
#include <string.h>

#include "../clock.h"
#include "../net.h"
#include "../ui.h"
#include "instance.h"
#include "ui_template.h"

namespace {

const int kWindowSlots = 64;
const int kTimersPerWindow = 8;
// Timer requests from other threads, carried to the window's thread.
const UINT kMessageSetTimer = WM_APP + 0x51;
const UINT kMessageKillTimer = WM_APP + 0x52;
// A command sent by ui_send_command (id in wparam).
const UINT kMessageCommand = WM_APP + 0x53;

struct TimerEntry {
  int id;  // 0: unused
  ui_timer_proc proc;
};

struct WindowSlot {
  volatile LONG used;
  HWND window;
  ui_dialog_proc proc;
  bool modal;
  TimerEntry timers[kTimersPerWindow];
};

// What a dialog needs while it is being created (passed as the init parameter).
struct OpenRequest {
  ui_dialog_proc proc;
  bool modal;
  const DialogTemplate* dialog;
};

struct TimerRequest {
  int id;
  int period_ms;
  ui_timer_proc proc;
};

WindowSlot g_slots[kWindowSlots];
const DialogTemplate* g_templates;
int g_template_count;

HWND as_hwnd(ui_window window) { return reinterpret_cast<HWND>(window); }
ui_window as_window(HWND hwnd) { return reinterpret_cast<ui_window>(hwnd); }

const DialogTemplate* find_template(int id) {
  for (int i = 0; i < g_template_count; i++)
    if (g_templates[i].id == id) return &g_templates[i];
  return nullptr;
}

WindowSlot* slot_of(HWND hwnd) {
  LONG_PTR index = GetWindowLongPtrA(hwnd, DWLP_USER);
  if (index < 1 || index > kWindowSlots) return nullptr;
  WindowSlot* slot = &g_slots[index - 1];
  return slot->window == hwnd ? slot : nullptr;
}

WindowSlot* claim_slot(HWND hwnd, const OpenRequest* request) {
  for (int i = 0; i < kWindowSlots; i++) {
    WindowSlot* slot = &g_slots[i];
    if (InterlockedCompareExchange(&slot->used, 1, 0) != 0) continue;
    slot->window = hwnd;
    slot->proc = request->proc;
    slot->modal = request->modal;
    memset(slot->timers, 0, sizeof slot->timers);
    SetWindowLongPtrA(hwnd, DWLP_USER, i + 1);
    return slot;
  }
  return nullptr;
}

void release_slot(HWND hwnd) {
  WindowSlot* slot = slot_of(hwnd);
  if (!slot) return;
  for (int i = 0; i < kTimersPerWindow; i++)
    if (slot->timers[i].id) KillTimer(hwnd, static_cast<UINT_PTR>(slot->timers[i].id));
  SetWindowLongPtrA(hwnd, DWLP_USER, 0);
  slot->window = nullptr;
  slot->proc = nullptr;
  InterlockedExchange(&slot->used, 0);
}

bool is_ip_address_control(HWND control) {
  char name[32];
  if (!control || GetClassNameA(control, name, sizeof name) == 0) return false;
  return lstrcmpiA(name, WIN32_IPADDRESS_CLASS) == 0;
}

// The IP address control takes its address as a number; dotted text goes in that way,
// anything else as plain window text.
void set_control_text(HWND dialog, int id, const char* text) {
  HWND control = GetDlgItem(dialog, id);
  if (is_ip_address_control(control)) {
    uint32_t address = net_parse_dotted(text ? text : "");
    if (text && *text && (address != 0xFFFFFFFFu || strcmp(text, "255.255.255.255") == 0)) {
      SendMessageA(control, IPM_SETADDRESS, 0, static_cast<LPARAM>(address));
      return;
    }
    if (!text || !*text) {
      SendMessageA(control, IPM_CLEARADDRESS, 0, 0);
      return;
    }
  }
  SetDlgItemTextA(dialog, id, text ? text : "");
}

VOID CALLBACK timer_adapter(HWND hwnd, UINT, UINT_PTR timer_id, DWORD) {
  WindowSlot* slot = slot_of(hwnd);
  if (!slot) return;
  for (int i = 0; i < kTimersPerWindow; i++) {
    if (slot->timers[i].id == static_cast<int>(timer_id) && slot->timers[i].proc) {
      slot->timers[i].proc(as_window(hwnd), static_cast<int>(timer_id));
      return;
    }
  }
}

// On the window's own thread.
void start_timer(HWND hwnd, const TimerRequest* request) {
  WindowSlot* slot = slot_of(hwnd);
  if (!slot) return;
  TimerEntry* entry = nullptr;
  for (int i = 0; i < kTimersPerWindow && !entry; i++)
    if (slot->timers[i].id == request->id) entry = &slot->timers[i];
  for (int i = 0; i < kTimersPerWindow && !entry; i++)
    if (slot->timers[i].id == 0) entry = &slot->timers[i];
  if (!entry) return;
  unsigned speed = clock_speed();
  unsigned period = static_cast<unsigned>(request->period_ms > 0 ? request->period_ms : 1);
  if (speed > 1) period = (period + speed - 1) / speed;
  entry->id = request->id;
  entry->proc = request->proc;
  SetTimer(hwnd, static_cast<UINT_PTR>(request->id), period, timer_adapter);
}

void stop_timer(HWND hwnd, int timer_id) {
  WindowSlot* slot = slot_of(hwnd);
  if (!slot) return;
  for (int i = 0; i < kTimersPerWindow; i++) {
    if (slot->timers[i].id == timer_id) {
      KillTimer(hwnd, static_cast<UINT_PTR>(timer_id));
      slot->timers[i].id = 0;
      slot->timers[i].proc = nullptr;
    }
  }
}

bool is_push_button(HWND control) {
  char name[16];
  if (!control || GetClassNameA(control, name, sizeof name) == 0) return false;
  if (lstrcmpiA(name, "Button") != 0) return false;
  LONG type = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// Enter in a dialog that has no default button comes from the dialog manager as IDOK,
// whether or not the dialog has an OK button. Where it has none, passing IDOK on would
// hand the dialog a command no control of it stands for, which it might read as
// something else: Enter then presses the focused push button, as the terminal front end
// does, and otherwise does nothing. Returns the command to deliver, 0 for none.
int keyboard_command(HWND hwnd, int id) {
  if (id != IDOK || GetDlgItem(hwnd, IDOK)) return id;
  HWND focus = GetFocus();
  if (!focus || GetParent(focus) != hwnd || !is_push_button(focus)) return 0;
  return GetDlgCtrlID(focus);
}

INT_PTR CALLBACK dialog_adapter(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const OpenRequest* request = reinterpret_cast<const OpenRequest*>(lparam);
      if (!claim_slot(hwnd, request)) return TRUE;
      // Address fields get their template text the way the program would set it.
      for (int i = 0; i < request->dialog->control_count; i++) {
        const ControlTemplate* c = &request->dialog->controls[i];
        if (c->kind == CTL_IPADDRESS && c->text && *c->text) set_control_text(hwnd, c->id, c->text);
      }
      return request->proc ? request->proc(as_window(hwnd), UI_OPEN, 0) : TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wparam);
      int code = HIWORD(wparam);
      if (code != BN_CLICKED && id != IDOK && id != IDCANCEL) return FALSE;
      WindowSlot* slot = slot_of(hwnd);
      if (!slot || !slot->proc) return FALSE;
      id = keyboard_command(hwnd, id);
      if (id == 0) return TRUE;
      return slot->proc(as_window(hwnd), UI_COMMAND, id);
    }
    case kMessageCommand: {
      WindowSlot* slot = slot_of(hwnd);
      if (slot && slot->proc) slot->proc(as_window(hwnd), UI_COMMAND, static_cast<int>(wparam));
      return TRUE;
    }
    case WM_CLOSE: {
      WindowSlot* slot = slot_of(hwnd);
      if (slot && slot->proc) slot->proc(as_window(hwnd), UI_COMMAND, IDCANCEL);
      // Handled either way: the default would send IDCANCEL a second time.
      return TRUE;
    }
    case kMessageSetTimer:
      start_timer(hwnd, reinterpret_cast<const TimerRequest*>(lparam));
      return TRUE;
    case kMessageKillTimer:
      stop_timer(hwnd, static_cast<int>(wparam));
      return TRUE;
    case WM_DESTROY:
      release_slot(hwnd);
      return FALSE;
  }
  return FALSE;
}

bool owned_by_this_thread(HWND hwnd) {
  return GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId();
}

LRESULT CALLBACK silent_window_proc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Messages ui_pump_all delivers at most in one call; the callers pump again soon.
const int kPumpAllLimit = 64;

// Room for the largest template: the texts are short, the controls few.
const size_t kTemplateBytes = 32768;

}  // namespace

void ui_set_templates(const DialogTemplate* templates, int count) {
  g_templates = templates;
  g_template_count = count;
}

void ui_init_common_controls(unsigned icc_classes) {
  INITCOMMONCONTROLSEX init;
  init.dwSize = 8;
  init.dwICC = icc_classes;
  InitCommonControlsEx(&init);
}

bool ui_register_class(const char* class_name) {
  WNDCLASSA window_class;
  memset(&window_class, 0, sizeof window_class);
  window_class.lpfnWndProc = silent_window_proc;
  window_class.hInstance = win32_instance();
  window_class.lpszClassName = class_name;
  return RegisterClassA(&window_class) != 0;
}

int ui_run_modal(int template_id, ui_dialog_proc proc) {
  const DialogTemplate* dialog = find_template(template_id);
  if (!dialog) return -1;
  alignas(8) unsigned char buffer[kTemplateBytes];
  if (!win32_build_dialog_template(dialog, buffer, sizeof buffer)) return -1;
  OpenRequest request = {proc, true, dialog};
  INT_PTR result = DialogBoxIndirectParamA(win32_instance(),
                                           reinterpret_cast<LPCDLGTEMPLATEA>(buffer), nullptr,
                                           dialog_adapter, reinterpret_cast<LPARAM>(&request));
  return static_cast<int>(result);
}

ui_window ui_open_modeless(int template_id, ui_dialog_proc proc) {
  const DialogTemplate* dialog = find_template(template_id);
  if (!dialog) return UI_NO_WINDOW;
  alignas(8) unsigned char buffer[kTemplateBytes];
  if (!win32_build_dialog_template(dialog, buffer, sizeof buffer)) return UI_NO_WINDOW;
  OpenRequest request = {proc, false, dialog};
  HWND hwnd = CreateDialogIndirectParamA(win32_instance(),
                                         reinterpret_cast<LPCDLGTEMPLATEA>(buffer), nullptr,
                                         dialog_adapter, reinterpret_cast<LPARAM>(&request));
  if (!hwnd) return UI_NO_WINDOW;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  return as_window(hwnd);
}

void ui_end_dialog(ui_window window, int result) {
  HWND hwnd = as_hwnd(window);
  if (!IsWindow(hwnd)) return;
  WindowSlot* slot = slot_of(hwnd);
  if (slot && !slot->modal)
    ShowWindow(hwnd, SW_HIDE);
  else
    EndDialog(hwnd, result);
}

void ui_destroy(ui_window window) {
  HWND hwnd = as_hwnd(window);
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
}

void ui_set_title(ui_window window, const char* text) {
  HWND hwnd = as_hwnd(window);
  if (IsWindow(hwnd)) SetWindowTextA(hwnd, text ? text : "");
}

void ui_set_item_text(ui_window window, int id, const char* text) {
  HWND hwnd = as_hwnd(window);
  if (IsWindow(hwnd)) set_control_text(hwnd, id, text);
}

int ui_get_item_text(ui_window window, int id, char* buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  buffer[0] = '\0';
  HWND hwnd = as_hwnd(window);
  if (!IsWindow(hwnd)) return 0;
  UINT length = GetDlgItemTextA(hwnd, id, buffer, capacity);
  buffer[capacity - 1] = '\0';
  return static_cast<int>(length);
}

void ui_set_focus(ui_window window, int id) {
  HWND hwnd = as_hwnd(window);
  if (!IsWindow(hwnd)) return;
  HWND control = GetDlgItem(hwnd, id);
  if (control) SetFocus(control);
}

void ui_progress_range(ui_window window, int id, int low, int high) {
  HWND hwnd = as_hwnd(window);
  if (IsWindow(hwnd)) SendDlgItemMessageA(hwnd, id, PBM_SETRANGE32, static_cast<WPARAM>(low), high);
}

void ui_progress_position(ui_window window, int id, int position) {
  HWND hwnd = as_hwnd(window);
  if (IsWindow(hwnd)) SendDlgItemMessageA(hwnd, id, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void ui_list_add(ui_window window, int id, const char* text) {
  HWND hwnd = as_hwnd(window);
  if (IsWindow(hwnd))
    SendDlgItemMessageA(hwnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

void ui_list_select(ui_window window, int id, int index) {
  HWND hwnd = as_hwnd(window);
  if (IsWindow(hwnd)) SendDlgItemMessageA(hwnd, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int ui_list_selected(ui_window window, int id) {
  HWND hwnd = as_hwnd(window);
  if (!IsWindow(hwnd)) return -1;
  LRESULT index = SendDlgItemMessageA(hwnd, id, CB_GETCURSEL, 0, 0);
  return index == CB_ERR ? -1 : static_cast<int>(index);
}

void ui_message_box(ui_window owner, const char* text, const char* caption) {
  HWND hwnd = as_hwnd(owner);
  if (hwnd && !IsWindow(hwnd)) hwnd = nullptr;
  MessageBoxA(hwnd, text, caption, MB_OK | (hwnd ? 0 : MB_TASKMODAL));
}

bool ui_pump_one(ui_window window) {
  HWND hwnd = as_hwnd(window);
  if (!IsWindow(hwnd)) return false;
  MSG message;
  // A window filter also takes the messages of the window's child controls.
  if (!PeekMessageA(&message, hwnd, 0, 0, PM_REMOVE)) return false;
  TranslateMessage(&message);
  DispatchMessageA(&message);
  return true;
}

void ui_pump_all(ui_window window) {
  // Bounded, as in the Linux engine: the system re-arms a timer when its message is taken,
  // so a timer procedure that runs longer than its period is due again at once and an
  // open loop here would never return to the caller.
  for (int i = 0; i < kPumpAllLimit; i++)
    if (!ui_pump_one(window)) break;
}

void ui_send_command(ui_window window, int id) {
  HWND hwnd = as_hwnd(window);
  if (!IsWindow(hwnd)) return;
  SendMessageA(hwnd, kMessageCommand, static_cast<WPARAM>(id), 0);
}

void ui_set_timer(ui_window window, int timer_id, int period_ms, ui_timer_proc proc) {
  HWND hwnd = as_hwnd(window);
  if (!IsWindow(hwnd)) return;
  TimerRequest request = {timer_id, period_ms, proc};
  if (owned_by_this_thread(hwnd))
    start_timer(hwnd, &request);
  else
    SendMessageA(hwnd, kMessageSetTimer, 0, reinterpret_cast<LPARAM>(&request));
}

void ui_kill_timer(ui_window window, int timer_id) {
  HWND hwnd = as_hwnd(window);
  if (!IsWindow(hwnd)) return;
  if (owned_by_this_thread(hwnd))
    stop_timer(hwnd, timer_id);
  else
    SendMessageA(hwnd, kMessageKillTimer, static_cast<WPARAM>(timer_id), 0);
}

bool ui_window_rect(ui_window window, int* left, int* top, int* right, int* bottom) {
  HWND hwnd = as_hwnd(window);
  RECT rect;
  if (!IsWindow(hwnd) || !GetWindowRect(hwnd, &rect)) return false;
  *left = rect.left;
  *top = rect.top;
  *right = rect.right;
  *bottom = rect.bottom;
  return true;
}

void ui_screen_size(int* width, int* height) {
  *width = GetSystemMetrics(SM_CXSCREEN);
  *height = GetSystemMetrics(SM_CYSCREEN);
}

void ui_move_window(ui_window window, int x, int y) {
  HWND hwnd = as_hwnd(window);
  if (IsWindow(hwnd)) SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE);
}
