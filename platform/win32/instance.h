// The module instance that WinMain received, for the other Win32 files (dialogs,
// resources). Falls back to the executable's own module when WinMain has not run
// (a test that links the backend into its own main).
#pragma once
#include <windows.h>

void win32_set_instance(HINSTANCE instance);
HINSTANCE win32_instance(void);
