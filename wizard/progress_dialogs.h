// The two dialogs of the listener thread: the waiting dialog (114), shown until the
// device's read request arrives, and the upload dialog (110), which counts the blocks and
// then the reflash wait. Both run progress_dialog_proc (Cancel ends the run).
#pragma once
#include <stdint.h>

#include "../platform/ui.h"

// The text the waiting dialog shows in g_variant->waiting_text_control.
extern const char tftp_waiting_text[];
enum { WAIT_ANIMATION_STEPS = 1000 };

// Opens the waiting dialog on this thread, its bar at 0 of 1000 and its text filled in.
ui_window open_waiting_dialog(void);
// The waiting bar's sign of life: one step per millisecond waited, round and round.
void show_waiting_animation(ui_window dialog, uint32_t waited_ms);
// Opens the upload dialog, its bar's range 0..block_count (passed on as 16 bits).
ui_window open_upload_dialog(uint32_t block_count);
// Bar at `blocks`, caption "Uploading [Target |Transition ]Firmware to QOX@<device_text>
// <bytes>/<size> Bytes" (the stage word in fwpush only).
void show_upload_progress(ui_window dialog, uint32_t blocks, uint32_t bytes, uint32_t size);
