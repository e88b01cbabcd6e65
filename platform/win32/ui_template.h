// Turns one of our DialogTemplate descriptions into a Win32 in-memory dialog template
// (DLGTEMPLATE with DLGITEMTEMPLATE entries), so the dialogs have a single source of
// truth shared with the Linux front ends.
//
// Mapping: the dialog is DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT
// with the template's font; controls are BUTTON, STATIC, EDIT, msctls_progress32,
// COMBOBOX (drop-down list) and SysIPAddress32. Buttons, edits, lists and address
// fields are tab stops unless ST_NOTABSTOP. An icon's text is its resource id in decimal
// and becomes an ordinal title, so the dialog manager loads it from the module.
#pragma once
#include <windows.h>
#include <stddef.h>

#include "../ui.h"

// Window class name of the IP address control (the dialog code sets it differently).
#define WIN32_IPADDRESS_CLASS "SysIPAddress32"

// The window style a control of this kind and style bits gets (without WS_CHILD|WS_VISIBLE).
DWORD win32_control_style(ControlKind kind, unsigned style);

// Writes the template into `buffer` (DWORD aligned, `capacity` bytes). Returns false when
// it does not fit.
bool win32_build_dialog_template(const DialogTemplate* dialog, void* buffer, size_t capacity);
