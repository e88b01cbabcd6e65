// fwpush's settings. Its model table differs from fwrescue's on purpose: no any-case row
// for "qox4202", one family prefix on the phone names, "Brenmar " on the two adapters,
// and eight tags compared in exact case.
#include "program.h"

#include "ids.h"
#include "../wizard/app_state.h"

// Reflash waits in 32 ms units: how long each family writes its flash and restarts.
enum { WAIT_QOX3000 = 6250, WAIT_QOX7X7G = 3279, WAIT_OTHER = 1093 };

static const ModelRow kModels[] = {
    // tag, bytes, any case, name, phone, reflash wait, wide success dialog
    {"qox5100", 7, 1, "QOX-5100", 0, WAIT_OTHER, 0},
    {"qox4200", 7, 1, "QOX-4100/4200", 0, WAIT_OTHER, 0},
    {"qox4101", 7, 1, "QOX-4101", 0, WAIT_OTHER, 0},
    {"velmor9", 7, 1, "QOX-771/772", 1, WAIT_OTHER, 0},
    {"velmor6", 7, 1, "QOX-786", 1, WAIT_OTHER, 0},
    {"SvElMoM", 7, 0, "QOX-774/775", 1, WAIT_OTHER, 0},
    {"vElM710", 7, 1, "QOX-710", 1, WAIT_OTHER, 0},
    {"velmor", 6, 1, "QOX-740", 1, WAIT_OTHER, 0},
    {"brenmar", 7, 1, "Brenmar HTA2", 0, WAIT_OTHER, 0},
    {"BmHtA2V3", 8, 1, "Brenmar HTA2T", 0, WAIT_OTHER, 0},
    {"QoX4202", 7, 0, "QOX-4202", 0, WAIT_OTHER, 0},
    {"QoX5102", 7, 0, "QOX-5102", 0, WAIT_OTHER, 0},
    {"QoX6102", 7, 0, "QOX-6102", 0, WAIT_OTHER, 0},
    {"qox6100", 7, 1, "QOX-6100", 0, WAIT_OTHER, 0},
    {"QoX2000t", 8, 0, "QOX2000", 0, WAIT_OTHER, 0},
    {"qox2000", 7, 1, "QOX-2000", 0, WAIT_OTHER, 0},
    {"QoX3000", 7, 0, "QOX3000", 0, WAIT_QOX3000, 0},
    {"QoX3300", 7, 0, "QOX3300", 0, WAIT_QOX3000, 1},
    {"SvElMo7", 7, 0, "QOX7x7g", 0, WAIT_QOX7X7G, 1},
};

// The one-image and the two-image build differ only in the transition image and the
// stage the run starts in.
#define FWPUSH_VARIANT(transition_id, initial_stage)                                  \
  {                                                                                   \
    .program = "fwpush", .models = kModels,                                           \
    .model_count = (int)(sizeof kModels / sizeof kModels[0]),                         \
    .firmware_resource_id = FWPUSH_FIRMWARE_ID, .transition_resource_id = transition_id, \
    .initial_image_stage = initial_stage, .winsock_major = 1, .winsock_minor = 1,     \
    .icc_classes = 0x820u, /* ICC_INTERNET_CLASSES | ICC_PROGRESS_CLASS */            \
    .http_connect_attempts = 10, .connect_failure_fatal = 0,                          \
    .address_caption_names_model = 1, .tftp_tick_limit = 30, .tftp_timeout_fatal = 0, \
    .upload_caption_names_stage = 1, .finish_ends_run = 0, .post_upload_polls = 10,   \
    .checks_version = 1, .wait_units_unknown_model = WAIT_OTHER,                      \
    .device_text_size = 64, .address_text_max = 62,                                   \
    .waiting_text_control = FWPUSH_IDC_WAITING_TEXT, .idle_step_ms = 12,              \
    .address_dialog_phone = DLG_ADDRESS_PHONE_PUSH, .icon_resource_id = FWPUSH_ICON_ID, \
    .dialogs = fwpush_dialogs, .dialog_count = FWPUSH_DIALOG_COUNT,                   \
    .connecting_opened_in_recovery = nullptr,                                         \
  }

const ProgramVariant fwpush_variant = FWPUSH_VARIANT(0, IMAGE_STAGE_TARGET);
const ProgramVariant fwpush_two_image_variant =
    FWPUSH_VARIANT(FWPUSH_TRANSITION_ID, IMAGE_STAGE_TRANSITION);
