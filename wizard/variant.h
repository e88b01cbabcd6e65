// What differs between fwpush and fwrescue, as data. Each program's entry sets g_variant
// before anything else runs; shared code reads its named fields and never asks which
// program it is part of. What differs between device models lives in the model table's
// rows (core/firmware_image.h).
#pragma once
#include "../core/firmware_image.h"
#include "../platform/ui.h"

struct ProgramVariant {
  const char* program;  // "fwpush" / "fwrescue"
  const ModelRow* models;
  int model_count;
  int firmware_resource_id;    // 726 / 112
  int transition_resource_id;  // 319 in a two-image fwpush build, else 0
  int initial_image_stage;     // IMAGE_STAGE_TARGET, or TRANSITION in a two-image build
  int winsock_major, winsock_minor;
  unsigned icc_classes;        // 0x820 / 0x828

  // Device requests.
  int http_connect_attempts;   // 10 / 1
  int connect_failure_fatal;   // 1: "Can't connect to QOX" ends the run at once

  // The address dialog's caption names the image's model ("%s Firmware Upgrade").
  int address_caption_names_model;

  // The transfer and the run's end.
  int tftp_tick_limit;         // 30 / 300 silences of 100 ms
  int tftp_timeout_fatal;      // 1: "TFTP time out" at once; 0: reported after the wait
  int upload_caption_names_stage;  // "Uploading Target Firmware ..." / "Uploading Firmware ..."
  int finish_ends_run;         // 1: one stage; the socket closes and the run ends after it
  int post_upload_polls;       // status-page requests after the reflash wait: 10 / 1
  int checks_version;          // 1: "Version not matching" when the device reports another
  int wait_units_unknown_model;  // reflash wait of an image in no model row: 1093 / 1562

  int device_text_size;        // 64 / 32
  int address_text_max;        // 62 / 30
  int waiting_text_control;    // 1022 / 1032
  int idle_step_ms;            // 12 / 10: the main thread's sleep after the upgrade command
  int address_dialog_phone;    // 305 / 168
  int icon_resource_id;        // 286 / 106
  const DialogTemplate* dialogs;
  int dialog_count;
  // fwrescue: called by the connecting dialog when it opens in recovery mode (starts the
  // locate worker). Null in fwpush.
  void (*connecting_opened_in_recovery)(ui_window window);
};

extern const ProgramVariant* g_variant;
