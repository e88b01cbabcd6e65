// In-memory dialog templates. The layout is the documented DLGTEMPLATE format: a header,
// menu / class / title / font as UTF-16 strings or ordinals, then per control a
// DWORD-aligned DLGITEMTEMPLATE followed by its class, title and an empty creation-data
// count. Texts are converted from the ANSI code page, like the A-functions do.
#include "ui_template.h"

#include <commctrl.h>
#include <stdlib.h>
#include <string.h>

namespace {

// A bounded little writer over the caller's buffer.
struct Writer {
  unsigned char* base;
  size_t capacity;
  size_t used;
  bool overflow;
};

void put_bytes(Writer* w, const void* data, size_t length) {
  if (w->overflow || length > w->capacity - w->used) {
    w->overflow = true;
    return;
  }
  memcpy(w->base + w->used, data, length);
  w->used += length;
}

void put_word(Writer* w, WORD value) { put_bytes(w, &value, sizeof value); }
void put_dword(Writer* w, DWORD value) { put_bytes(w, &value, sizeof value); }
void put_short(Writer* w, int value) { put_word(w, static_cast<WORD>(static_cast<short>(value))); }

void align_dword(Writer* w) {
  while (!w->overflow && (w->used & 3) != 0) {
    unsigned char zero = 0;
    put_bytes(w, &zero, 1);
  }
}

// A NUL-terminated UTF-16 copy of an ANSI text (null: the empty string).
void put_text(Writer* w, const char* text) {
  if (!text || !*text) {
    put_word(w, 0);
    return;
  }
  int needed = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (needed <= 0) {
    put_word(w, 0);
    return;
  }
  size_t bytes = static_cast<size_t>(needed) * sizeof(WCHAR);
  if (w->overflow || bytes > w->capacity - w->used || ((w->used & 1) != 0)) {
    w->overflow = true;
    return;
  }
  MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<WCHAR*>(w->base + w->used), needed);
  w->used += bytes;
}

// Predefined classes are ordinals; the common controls go by name.
void put_class(Writer* w, ControlKind kind) {
  switch (kind) {
    case CTL_BUTTON:
    case CTL_DEFAULT_BUTTON:
      put_word(w, 0xFFFF);
      put_word(w, 0x0080);
      return;
    case CTL_EDIT:
      put_word(w, 0xFFFF);
      put_word(w, 0x0081);
      return;
    case CTL_LABEL:
    case CTL_ICON:
      put_word(w, 0xFFFF);
      put_word(w, 0x0082);
      return;
    case CTL_DROPDOWN:
      put_word(w, 0xFFFF);
      put_word(w, 0x0085);
      return;
    case CTL_PROGRESS:
      put_text(w, PROGRESS_CLASSA);
      return;
    case CTL_IPADDRESS:
      put_text(w, WIN32_IPADDRESS_CLASS);
      return;
  }
  put_word(w, 0);
}

}  // namespace

DWORD win32_control_style(ControlKind kind, unsigned style) {
  DWORD s = 0;
  switch (kind) {
    case CTL_BUTTON:
      s = BS_PUSHBUTTON;
      break;
    case CTL_DEFAULT_BUTTON:
      s = BS_DEFPUSHBUTTON;
      break;
    case CTL_LABEL:
      s = (style & ST_RIGHT) ? SS_RIGHT : (style & ST_CENTER) ? SS_CENTER : SS_LEFT;
      break;
    case CTL_ICON:
      s = SS_ICON;
      break;
    case CTL_EDIT:
      s = ES_LEFT;
      if (style & ST_READONLY) s |= ES_READONLY;
      if (style & ST_MULTILINE) s |= ES_MULTILINE;
      if (style & ST_PASSWORD) s |= ES_PASSWORD;
      if (style & ST_UPPERCASE) s |= ES_UPPERCASE;
      if (style & ST_AUTOHSCROLL) s |= ES_AUTOHSCROLL;
      break;
    case CTL_PROGRESS:
      break;
    case CTL_DROPDOWN:
      s = CBS_DROPDOWNLIST | WS_VSCROLL;
      break;
    case CTL_IPADDRESS:
      break;
  }
  if (style & ST_BORDER) s |= WS_BORDER;
  if (style & ST_VSCROLL) s |= WS_VSCROLL;
  if (ui_is_tab_stop(kind, style)) s |= WS_TABSTOP;
  return s;
}

bool win32_build_dialog_template(const DialogTemplate* dialog, void* buffer, size_t capacity) {
  Writer w = {static_cast<unsigned char*>(buffer), capacity, 0, false};
  if ((reinterpret_cast<uintptr_t>(buffer) & 3) != 0) return false;
  DWORD style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
  put_dword(&w, style);
  put_dword(&w, 0);  // extended style
  put_word(&w, static_cast<WORD>(dialog->control_count));
  put_short(&w, 0);
  put_short(&w, 0);
  put_short(&w, dialog->width);
  put_short(&w, dialog->height);
  put_word(&w, 0);  // no menu
  put_word(&w, 0);  // the standard dialog class
  put_text(&w, dialog->caption);
  put_word(&w, static_cast<WORD>(dialog->font_points > 0 ? dialog->font_points : 8));
  put_text(&w, dialog->font ? dialog->font : "MS Sans Serif");

  for (int i = 0; i < dialog->control_count; i++) {
    const ControlTemplate* c = &dialog->controls[i];
    align_dword(&w);
    put_dword(&w, WS_CHILD | WS_VISIBLE | win32_control_style(c->kind, c->style));
    put_dword(&w, 0);
    put_short(&w, c->x);
    put_short(&w, c->y);
    put_short(&w, c->width);
    put_short(&w, c->height);
    put_word(&w, static_cast<WORD>(c->id));  // UI_STATIC_ID (-1) becomes 0xFFFF
    put_class(&w, c->kind);
    if (c->kind == CTL_ICON && c->text && *c->text) {
      put_word(&w, 0xFFFF);
      put_word(&w, static_cast<WORD>(atoi(c->text)));
    } else if (c->kind == CTL_IPADDRESS) {
      put_word(&w, 0);  // the address is set after creation (IPM_SETADDRESS)
    } else {
      put_text(&w, c->text);
    }
    put_word(&w, 0);  // no creation data
  }
  return !w.overflow;
}
