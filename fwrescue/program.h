// fwrescue as a library: its variant record and dialog templates.
#pragma once
#include "../wizard/variant.h"
#include "../platform/ui.h"

extern const ProgramVariant fwrescue_variant;
extern const DialogTemplate fwrescue_dialogs[];
enum { FWRESCUE_DIALOG_COUNT = 12 };  // 101 103 104 105 110 111 113 114 139 141 142 168

int fwrescue_main(void);
