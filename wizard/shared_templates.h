// Dialog templates that both programs carry unchanged: the warning (139), password (104)
// and connecting (105) dialogs and the wide success dialog (113), plus the style and font
// names every template file uses. Each program's own template table refers to these.
#pragma once
#include "../platform/ui.h"

#define TEMPLATE_COUNT(a) (int)(sizeof(a) / sizeof((a)[0]))

enum {
  RO_TEXT = ST_READONLY | ST_MULTILINE,  // read-only multi-line edit, no border
  RO_FIELD = ST_READONLY | ST_BORDER     // read-only edit with border
};

extern const char template_font[];  // "MS Sans Serif", 8 points everywhere
extern const DialogTemplate warning_template;
extern const DialogTemplate password_template;
extern const DialogTemplate connecting_template;
extern const DialogTemplate success_wide_template;
