// The small decisions of the run's end, apart from the dialogs so tests can check them
// one by one: how long the device needs to write the image, which success dialog fits
// the model, the wrap-safe elapsed time, and whether a version mismatch is reported.
#pragma once
#include <stdint.h>

#include "tftp_listener.h"
#include "variant.h"
#include "../platform/ui.h"

// Reflash wait in 32 ms units: the model row's, or the program's for an image in no row.
int reflash_wait_units(const ModelRow* model, const ProgramVariant* variant);
// DLG_SUCCESS_WIDE for a row that asks for it, DLG_SUCCESS otherwise.
int success_dialog_id(const ModelRow* model);
// The current time in 32 ms units, corrected by 2^27 units (2^32 ms) when the
// millisecond count wrapped since `start`.
uint32_t reflash_corrected_now(uint32_t start, uint32_t current);
// The wait loop: the upload dialog's bar runs from 0 to `units` while its messages are
// delivered (Cancel stays live); `caption` (or null) titles it. Returns when `units`
// 32 ms units of the program clock have passed.
void reflash_wait(ui_window upload_dialog, int units, const char* caption);
// 1 when "Version not matching" is due: never for a phone model, else when the reported
// software version differs from the expected one byte for byte.
int version_mismatch(int phone_model, const char* expected, const char* reported);
// The end of every run that reached the transfer (the listener's finish hook).
void finish_upgrade(TftpTransfer* transfer, int failed);
