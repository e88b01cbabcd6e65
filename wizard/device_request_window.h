// The connecting dialog of the attempt that run_device_request runs on this thread, if
// any (UI_NO_WINDOW otherwise). Set and read only on that thread.
#pragma once
#include "../platform/ui.h"

ui_window device_request_window(void);
