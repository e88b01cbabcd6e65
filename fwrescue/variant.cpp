// fwrescue's settings: its own model table (every row in any case), socket layer 2.2, one
// connection attempt per transaction, the longer reflash waits, and the recovery hook
// that the connecting dialog calls when it opens in recovery mode.
#include "program.h"

#include "ids.h"
#include "model_table.h"
#include "../wizard/app_state.h"
#include "../recovery/recovery.h"


const ProgramVariant fwrescue_variant = {
    .program = "fwrescue",
    .models = fwrescue_models,
    .model_count = FWRESCUE_MODEL_COUNT,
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
    .wait_units_unknown_model = FWRESCUE_WAIT_UNKNOWN_MODEL,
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
