// fwrescue's model table: every row in any case, the longer reflash waits.
// Shared by the dialog program and by fwfleet, which upgrades and recovers devices the
// way fwrescue does; the order of the rows is part of the table (the first match wins).
#pragma once
#include "../core/firmware_image.h"

enum { FWRESCUE_MODEL_COUNT = 19 };
// The reflash wait of an image whose tag is in no row, in 32 ms units.
enum { FWRESCUE_WAIT_UNKNOWN_MODEL = 1562 };
extern const ModelRow fwrescue_models[FWRESCUE_MODEL_COUNT];
