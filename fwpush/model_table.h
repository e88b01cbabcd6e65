// fwpush's model table. Its rows differ from fwrescue's on purpose: no any-case row
// for "qox4202", one family prefix on the phone names, "Brenmar " on the two adapters,
// and eight tags compared in exact case.
// Shared by the dialog program and by fwfleet, which upgrades and recovers devices the
// way fwpush does; the order of the rows is part of the table (the first match wins).
#pragma once
#include "../core/firmware_image.h"

enum { FWPUSH_MODEL_COUNT = 19 };
// The reflash wait of an image whose tag is in no row, in 32 ms units.
enum { FWPUSH_WAIT_UNKNOWN_MODEL = 1093 };
extern const ModelRow fwpush_models[FWPUSH_MODEL_COUNT];
