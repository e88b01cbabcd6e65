// fwpush as a library: its variant records and templates, and the run of the program with
// one of the variants (the delivered one-image build or the two-image build). Each
// executable's program_main picks the variant it was built as.
#pragma once
#include "../wizard/variant.h"
#include "../platform/ui.h"

extern const ProgramVariant fwpush_variant;            // delivered: one image, stage Target
extern const ProgramVariant fwpush_two_image_variant;  // transition image 319 first
extern const DialogTemplate fwpush_dialogs[];
enum { FWPUSH_DIALOG_COUNT = 11 };  // 101 103 104 105 110 111 113 114 139 304 305

int fwpush_run(const ProgramVariant* variant);
int fwpush_main(void);
