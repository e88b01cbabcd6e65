// A test probe for the scripted front end: a small program whose dialogs report what they
// received through message boxes, so the transcript shows it. The scenario is the first
// argument after the script.
//   form     modal dialog 201: address, list, upper-case edit, password; OK reports them
//   worker   modeless dialog 202 pumped by the main thread; a worker sends it OK
//   timer    modal dialog 203 with a 100 ms timer that moves a bar; Cancel ends it
//   title    modal dialog 204 whose title changes on command 3
#include <stdio.h>
#include <string.h>

#include "platform/clock.h"
#include "platform/entry.h"
#include "platform/scripted/scripted.h"
#include "platform/thread.h"
#include "platform/ui.h"

namespace {

const ControlTemplate kFormControls[] = {
    {UI_STATIC_ID, CTL_LABEL, 5, 5, 60, 8, 0, "Address:"},
    {1000, CTL_IPADDRESS, 70, 5, 100, 12, 0, ""},
    {1017, CTL_DROPDOWN, 70, 20, 100, 40, 0, ""},
    {1027, CTL_EDIT, 70, 35, 100, 12, ST_BORDER | ST_UPPERCASE, ""},
    {1005, CTL_EDIT, 70, 50, 100, 12, ST_BORDER | ST_PASSWORD, ""},
    {1, CTL_DEFAULT_BUTTON, 40, 70, 50, 14, 0, "OK"},
    {2, CTL_BUTTON, 100, 70, 50, 14, 0, "Cancel"},
};
const ControlTemplate kWorkerControls[] = {
    {1010, CTL_PROGRESS, 10, 10, 140, 14, ST_BORDER, ""},
    {2, CTL_BUTTON, 60, 30, 50, 14, 0, "Cancel"},
};
const ControlTemplate kTimerControls[] = {
    {1010, CTL_PROGRESS, 10, 10, 140, 14, ST_BORDER, ""},
    {2, CTL_BUTTON, 60, 30, 50, 14, 0, "Cancel"},
};
const ControlTemplate kTitleControls[] = {
    {1007, CTL_EDIT, 10, 10, 140, 14, ST_READONLY | ST_MULTILINE | ST_NOTABSTOP, ""},
    {1, CTL_DEFAULT_BUTTON, 60, 30, 50, 14, 0, "OK"},
};
#define COUNT(a) (int)(sizeof(a) / sizeof(a[0]))
const DialogTemplate kTemplates[] = {
    {201, "Probe Form", 200, 100, "MS Sans Serif", 8, kFormControls, COUNT(kFormControls)},
    {202, "Probe Worker", 160, 50, "MS Sans Serif", 8, kWorkerControls, COUNT(kWorkerControls)},
    {203, "Probe Timer", 160, 50, "MS Sans Serif", 8, kTimerControls, COUNT(kTimerControls)},
    {204, "Probe Title", 160, 50, "MS Sans Serif", 8, kTitleControls, COUNT(kTitleControls)},
};

void report(const char* text) { ui_message_box(UI_NO_WINDOW, text, "probe"); }

int form_proc(ui_window w, UiEvent event, int id) {
  if (event == UI_OPEN) {
    ui_list_add(w, 1017, "127.0.0.1");
    ui_list_add(w, 1017, "127.0.0.3");
    ui_list_select(w, 1017, 0);
    ui_set_focus(w, 1000);
    return 0;
  }
  if (id == 1 || id == 2) {
    char address[32], item[32], serial[32], password[32], line[200];
    ui_get_item_text(w, 1000, address, sizeof address);
    ui_get_item_text(w, 1017, item, sizeof item);
    ui_get_item_text(w, 1027, serial, sizeof serial);
    ui_get_item_text(w, 1005, password, sizeof password);
    snprintf(line, sizeof line, "command %d address %s list %d %s serial %s password %s", id,
             address, ui_list_selected(w, 1017), item, serial, password);
    report(line);
    ui_end_dialog(w, id == 1 ? 1 : 0);
    return 1;
  }
  return 0;
}

int g_worker_commands = 0;
int worker_proc(ui_window w, UiEvent event, int id) {
  if (event == UI_OPEN) {
    ui_progress_range(w, 1010, 0, 500);
    return 1;
  }
  if (id == 1) {
    g_worker_commands++;
    ui_progress_position(w, 1010, 250);
    ui_end_dialog(w, 1);  // modeless: only hides it
    return 1;
  }
  return 0;
}

int send_ok(void* window) {
  ui_send_command((ui_window)(uintptr_t)window, 1);
  return 1;
}

int run_worker(void) {
  ui_window w = ui_open_modeless(202, worker_proc);
  thread_handle t = thread_start(send_ok, (void*)(uintptr_t)w);
  int value = 0;
  // Bounded: 20 s of real time at most.
  for (int i = 0; i < 20000 && !thread_has_ended(t, &value); i++) {
    ui_pump_one(w);
    sleep_ms(1);
  }
  char line[80];
  snprintf(line, sizeof line, "worker ended %d commands %d", thread_has_ended(t, &value) ? 1 : 0,
           g_worker_commands);
  report(line);
  ui_destroy(w);
  ui_send_command(w, 1);  // a dead window: returns at once, nothing happens
  return 0;
}

int g_ticks = 0;
void tick(ui_window w, int) {
  g_ticks++;
  ui_progress_position(w, 1010, g_ticks);
  if (g_ticks == 5) ui_kill_timer(w, 7);
}

int timer_proc(ui_window w, UiEvent event, int id) {
  if (event == UI_OPEN) {
    ui_progress_range(w, 1010, 0, 1000);
    ui_set_timer(w, 7, 100, tick);
    return 1;
  }
  if (id == 2) {
    char line[40];
    snprintf(line, sizeof line, "ticks %d", g_ticks);
    report(line);
    ui_end_dialog(w, 0);
    return 1;
  }
  return 0;
}

int title_proc(ui_window w, UiEvent event, int id) {
  if (event == UI_OPEN) return 1;
  if (id == 3) {
    ui_set_item_text(w, 1007, "Line one\r\nLine \"two\" \\ end");
    ui_set_title(w, "Updating QOX@127.0.0.2");
    return 1;
  }
  if (id == 2) {
    ui_end_dialog(w, 0);
    return 1;
  }
  return 0;
}

}  // namespace

int program_main(void) {
  ui_set_templates(kTemplates, COUNT(kTemplates));
  const char* scenario = scripted_arg(0) ? scripted_arg(0) : "form";
  if (strcmp(scenario, "form") == 0) return ui_run_modal(201, form_proc) == 1 ? 0 : 5;
  if (strcmp(scenario, "worker") == 0) return run_worker();
  if (strcmp(scenario, "timer") == 0) return ui_run_modal(203, timer_proc);
  if (strcmp(scenario, "title") == 0) return ui_run_modal(204, title_proc);
  if (strcmp(scenario, "end") == 0) end_process(4);
  return 9;
}
