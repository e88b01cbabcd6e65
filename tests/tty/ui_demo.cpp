// A tiny program for the terminal test: one dialog with an edit and OK/Cancel. OK shows
// what was typed and picked in a message box and keeps the dialog; Esc (Cancel) ends the program.
#include <stdio.h>

#include "platform/entry.h"
#include "platform/ui.h"

namespace {

const ControlTemplate kControls[] = {
    {UI_STATIC_ID, CTL_LABEL, 8, 8, 60, 8, 0, "Your name:"},
    {1000, CTL_EDIT, 70, 8, 100, 12, ST_BORDER | ST_AUTOHSCROLL, ""},
    {1005, CTL_EDIT, 70, 24, 100, 12, ST_BORDER | ST_PASSWORD, ""},
    {1017, CTL_DROPDOWN, 70, 36, 100, 40, 0, ""},
    {1, CTL_DEFAULT_BUTTON, 40, 48, 50, 14, 0, "OK"},
    {2, CTL_BUTTON, 100, 48, 50, 14, 0, "Cancel"},
};
const DialogTemplate kTemplates[] = {
    {100, "Demo Dialog", 190, 72, "MS Sans Serif", 8, kControls, 6},
};

int demo_proc(ui_window w, UiEvent event, int id) {
  if (event == UI_OPEN) {
    ui_list_add(w, 1017, "127.0.0.1");
    ui_list_add(w, 1017, "127.0.0.3");
    ui_list_select(w, 1017, 0);
    return 1;
  }
  if (id == 1) {
    char name[64], via[32], line[120];
    ui_get_item_text(w, 1000, name, sizeof name);
    ui_get_item_text(w, 1017, via, sizeof via);
    snprintf(line, sizeof line, "You typed: %s via %s", name, via);
    ui_message_box(w, line, "Demo");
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
  ui_set_templates(kTemplates, 1);
  ui_run_modal(100, demo_proc);
  return 0;
}
