// The wizard's dialog procedures, one file each (named for its dialog). They follow
// platform/ui.h: UI_OPEN once, UI_COMMAND for buttons; 1 handled, 0 default handling.
// Each reads and writes the run's state (app_state.h) as its file's comment says.
#pragma once
#include "../platform/ui.h"

int warning_dialog(ui_window window, UiEvent event, int id);     // 139
int address_dialog(ui_window window, UiEvent event, int id);     // 101 and the phone forms
int password_dialog(ui_window window, UiEvent event, int id);    // 104
int confirm_dialog(ui_window window, UiEvent event, int id);     // 103 / 304
int connecting_dialog(ui_window window, UiEvent event, int id);  // 105
int success_dialog_proc(ui_window window, UiEvent event, int id);  // 111 / 113
// The waiting (114) and upload (110) dialogs: Cancel ends the run with
// "Upgrade Failed: User Abort".
int progress_dialog_proc(ui_window window, UiEvent event, int id);
