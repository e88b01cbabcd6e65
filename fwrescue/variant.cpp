// fwrescue's settings: its own model table (every row in any case), socket layer 2.2, one
// connection attempt per transaction, the longer reflash waits, and the recovery hook
// that the connecting dialog calls when it opens in recovery mode.
#include "program.h"

#include "ids.h"
#include "../wizard/app_state.h"
#include "../recovery/recovery.h"

// Reflash waits in 32 ms units: how long each family writes its flash and restarts.
enum { WAIT_QOX3000 = 6250, WAIT_QOX7X7G = 3905, WAIT_OTHER = 1562 };

static const ModelRow kModels[] = {
    // tag, bytes, any case, name, phone, reflash wait, wide success dialog
    {"qox5100", 7, 1, "QOX-5100", 0, WAIT_OTHER, 0},
    {"qox4200", 7, 1, "QOX-4100/4200", 0, WAIT_OTHER, 0},
    {"qox4202", 7, 1, "QOX-4202", 0, WAIT_OTHER, 0},
    {"qox4101", 7, 1, "QOX-4101", 0, WAIT_OTHER, 0},
    {"vElMoR9", 7, 1, "QOX-771/QOX-772", 1, WAIT_OTHER, 0},
    {"vElM710", 7, 1, "QOX-710", 1, WAIT_OTHER, 0},
    {"SvElMoM", 7, 1, "QOX-774/QOX-775", 1, WAIT_OTHER, 0},
    {"vElMoR6", 7, 1, "QOX-786", 1, WAIT_OTHER, 0},
    {"velmor", 6, 1, "QOX-740", 1, WAIT_OTHER, 0},
    {"qox6100", 7, 1, "QOX-6100", 0, WAIT_OTHER, 0},
    {"qox6102", 7, 1, "QOX-6102", 0, WAIT_OTHER, 0},
    {"QoX3000", 7, 1, "QOX3000", 0, WAIT_QOX3000, 0},
    {"QoX3300", 7, 1, "QOX3300", 0, WAIT_QOX3000, 1},
    {"SvElMo7", 7, 1, "QOX7x7g", 0, WAIT_QOX7X7G, 1},
    {"qox5102", 7, 1, "QOX-5102", 0, WAIT_OTHER, 0},
    {"QoX2000t", 8, 1, "QOX2000", 0, WAIT_OTHER, 0},
    {"qox2000", 7, 1, "QOX-2000", 0, WAIT_OTHER, 0},
    {"BrEnMaR", 7, 1, "HTA2", 0, WAIT_OTHER, 0},
    {"BmHtA2V3", 8, 1, "HTA2T", 0, WAIT_OTHER, 0},
};

const ProgramVariant fwrescue_variant = {
    .program = "fwrescue",
    .models = kModels,
    .model_count = (int)(sizeof kModels / sizeof kModels[0]),
    .firmware_resource_id = FWRESCUE_FIRMWARE_ID,
    .transition_resource_id = 0,
    // image_stage is fwpush's; kept at Target so nothing waits on it and names end ".bi1"
    .initial_image_stage = IMAGE_STAGE_TARGET,
    .winsock_major = 2,
    .winsock_minor = 2,
    .icc_classes = 0x828u,  // ICC_INTERNET_CLASSES | ICC_PROGRESS_CLASS | ICC_TAB_CLASSES
    .http_connect_attempts = 1,
    .connect_failure_fatal = 1,
    .address_caption_names_model = 0,
    .tftp_tick_limit = 300,
    .tftp_timeout_fatal = 1,
    .upload_caption_names_stage = 0,
    .finish_ends_run = 1,
    .post_upload_polls = 1,
    .checks_version = 0,
    .wait_units_unknown_model = WAIT_OTHER,
    .device_text_size = 32,
    .address_text_max = 30,
    .waiting_text_control = FWRESCUE_IDC_WAITING_TEXT,
    .idle_step_ms = 10,
    .address_dialog_phone = DLG_ADDRESS_PHONE_RESCUE,
    .icon_resource_id = FWRESCUE_ICON_ID,
    .dialogs = fwrescue_dialogs,
    .dialog_count = FWRESCUE_DIALOG_COUNT,
    .connecting_opened_in_recovery = recovery_connecting_opened,
};
