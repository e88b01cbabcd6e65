// fwpush's settings. Its model table differs from fwrescue's on purpose: no any-case row
// for "qox4202", one family prefix on the phone names, "Brenmar " on the two adapters,
// and eight tags compared in exact case.
#include "program.h"

#include "ids.h"
#include "../core/app_state.h"

static const ModelRow kModels[] = {
    // tag, bytes, any case, name, phone
    {"qox5100", 7, 1, "QOX-5100", 0},
    {"qox4200", 7, 1, "QOX-4100/4200", 0},
    {"qox4101", 7, 1, "QOX-4101", 0},
    {"velmor9", 7, 1, "QOX-771/772", 1},
    {"velmor6", 7, 1, "QOX-786", 1},
    {"SvElMoM", 7, 0, "QOX-774/775", 1},
    {"vElM710", 7, 1, "QOX-710", 1},
    {"velmor", 6, 1, "QOX-740", 1},
    {"brenmar", 7, 1, "Brenmar HTA2", 0},
    {"BmHtA2V3", 8, 1, "Brenmar HTA2T", 0},
    {"QoX4202", 7, 0, "QOX-4202", 0},
    {"QoX5102", 7, 0, "QOX-5102", 0},
    {"QoX6102", 7, 0, "QOX-6102", 0},
    {"qox6100", 7, 1, "QOX-6100", 0},
    {"QoX2000t", 8, 0, "QOX2000", 0},
    {"qox2000", 7, 1, "QOX-2000", 0},
    {"QoX3000", 7, 0, "QOX3000", 0},
    {"QoX3300", 7, 0, "QOX3300", 0},
    {"SvElMo7", 7, 0, "QOX7x7g", 0},
};

#define FWPUSH_VARIANT(transition_id, initial_stage)                                        \
  {                                                                                         \
    "fwpush", 0, kModels, (int)(sizeof kModels / sizeof kModels[0]), FWPUSH_FIRMWARE_ID,   \
        transition_id, initial_stage, 1, 1, /* winsock 1.1 */                               \
        0x820u,                             /* ICC_INTERNET_CLASSES | ICC_PROGRESS_CLASS */ \
        10,                                 /* connection attempts per transaction */       \
        30,                                 /* TFTP tick limit */                           \
        6250, 3279, 1093,                   /* reflash waits, 32 ms units */                \
        64, 62,                             /* device_text size, address text max */        \
        FWPUSH_IDC_WAITING_TEXT, 12, DLG_ADDRESS_PHONE_PUSH, FWPUSH_ICON_ID, fwpush_dialogs, \
        FWPUSH_DIALOG_COUNT, nullptr                                                        \
  }

const ProgramVariant fwpush_variant = FWPUSH_VARIANT(0, IMAGE_STAGE_TARGET);
const ProgramVariant fwpush_two_image_variant =
    FWPUSH_VARIANT(FWPUSH_TRANSITION_ID, IMAGE_STAGE_TRANSITION);
