// fwrescue's settings: its own model table (every row in any case), socket layer 2.2, one
// connection attempt per transaction, the longer reflash waits, and the recovery hook
// that the connecting dialog calls when it opens in recovery mode.
#include "program.h"

#include "ids.h"
#include "../core/app_state.h"
#include "../recovery/recovery.h"

static const ModelRow kModels[] = {
    // tag, bytes, any case, name, phone
    {"qox5100", 7, 1, "QOX-5100", 0},
    {"qox4200", 7, 1, "QOX-4100/4200", 0},
    {"qox4202", 7, 1, "QOX-4202", 0},
    {"qox4101", 7, 1, "QOX-4101", 0},
    {"vElMoR9", 7, 1, "QOX-771/QOX-772", 1},
    {"vElM710", 7, 1, "QOX-710", 1},
    {"SvElMoM", 7, 1, "QOX-774/QOX-775", 1},
    {"vElMoR6", 7, 1, "QOX-786", 1},
    {"velmor", 6, 1, "QOX-740", 1},
    {"qox6100", 7, 1, "QOX-6100", 0},
    {"qox6102", 7, 1, "QOX-6102", 0},
    {"QoX3000", 7, 1, "QOX3000", 0},
    {"QoX3300", 7, 1, "QOX3300", 0},
    {"SvElMo7", 7, 1, "QOX7x7g", 0},
    {"qox5102", 7, 1, "QOX-5102", 0},
    {"QoX2000t", 8, 1, "QOX2000", 0},
    {"qox2000", 7, 1, "QOX-2000", 0},
    {"BrEnMaR", 7, 1, "HTA2", 0},
    {"BmHtA2V3", 8, 1, "HTA2T", 0},
};

const ProgramVariant fwrescue_variant = {
    "fwrescue", 1, kModels, (int)(sizeof kModels / sizeof kModels[0]),
    FWRESCUE_FIRMWARE_ID,
    0,                   // no transition image
    IMAGE_STAGE_TARGET,  // image_stage is fwpush's; kept at Target so nothing waits on it
    2, 2,                // winsock 2.2
    0x828u,              // ICC_INTERNET_CLASSES | ICC_PROGRESS_CLASS | ICC_TAB_CLASSES
    1,                   // a connection failure is fatal at once
    300,                 // TFTP tick limit
    6250, 3905, 1562,    // reflash waits, 32 ms units
    32, 30,              // device_text size, address text max
    FWRESCUE_IDC_WAITING_TEXT, 10, DLG_ADDRESS_PHONE_RESCUE, FWRESCUE_ICON_ID,
    fwrescue_dialogs, FWRESCUE_DIALOG_COUNT, recovery_connecting_opened,
};
