// fwpush's settings. Its model table differs from fwrescue's on purpose: no any-case row
// for "qox4202", one family prefix on the phone names, "Brenmar " on the two adapters,
// and eight tags compared in exact case.
#include "program.h"

#include "ids.h"
#include "model_table.h"
#include "../wizard/app_state.h"


// The one-image and the two-image build differ only in the transition image and the
// stage the run starts in.
#define FWPUSH_VARIANT(transition_id, initial_stage)                                  \
  {                                                                                   \
    .program = "fwpush", .models = fwpush_models,                                           \
    .model_count = FWPUSH_MODEL_COUNT,                         \
    .firmware_resource_id = FWPUSH_FIRMWARE_ID, .transition_resource_id = transition_id, \
    .initial_image_stage = initial_stage, .winsock_major = 1, .winsock_minor = 1,     \
    .icc_classes = 0x820u, /* ICC_INTERNET_CLASSES | ICC_PROGRESS_CLASS */            \
    .http_connect_attempts = 10, .connect_failure_fatal = 0,                          \
    .address_caption_names_model = 1, .tftp_tick_limit = 30, .tftp_timeout_fatal = 0, \
    .upload_caption_names_stage = 1, .finish_ends_run = 0, .post_upload_polls = 10,   \
    .checks_version = 1, .wait_units_unknown_model = FWPUSH_WAIT_UNKNOWN_MODEL,                      \
    .device_text_size = 64, .address_text_max = 62,                                   \
    .waiting_text_control = FWPUSH_IDC_WAITING_TEXT, .idle_step_ms = 12,              \
    .address_dialog_phone = DLG_ADDRESS_PHONE_PUSH, .icon_resource_id = FWPUSH_ICON_ID, \
    .dialogs = fwpush_dialogs, .dialog_count = FWPUSH_DIALOG_COUNT,                   \
    .connecting_opened_in_recovery = nullptr,                                         \
  }

const ProgramVariant fwpush_variant = FWPUSH_VARIANT(0, IMAGE_STAGE_TARGET);
const ProgramVariant fwpush_two_image_variant =
    FWPUSH_VARIANT(FWPUSH_TRANSITION_ID, IMAGE_STAGE_TRANSITION);
