// What differs between fwpush and fwrescue, as data. Each program's entry sets
// g_variant before anything else runs; shared code reads it and never asks which
// program it is part of by any other means.
#pragma once
#include "../platform/ui.h"

struct ModelRow {
  const char* tag;
  int bytes;     // leading header bytes compared: 6, 7 or 8
  int any_case;  // 1: ASCII letters compare regardless of case; 0: exact bytes
  const char* name;
  int phone;
};

struct ProgramVariant {
  const char* program;  // "fwpush" / "fwrescue"
  int rescue;           // 1 in fwrescue: recovery path, fatal connect failure, group join
  const ModelRow* models;
  int model_count;
  int firmware_resource_id;    // 726 / 112
  int transition_resource_id;  // 319 in a two-image fwpush build, else 0
  int initial_image_stage;     // 1, or 0 in a two-image build
  int winsock_major, winsock_minor;
  unsigned icc_classes;        // 0x820 / 0x828
  int http_connect_attempts;   // 10 / 1
  int tftp_tick_limit;         // 30 / 300
  int wait_units_qox3000;      // reflash wait in 32 ms units, model names "QOX3000"/"QOX3300"
  int wait_units_qox7x7g;      // 3279 / 3905
  int wait_units_other;        // 1093 / 1562
  int device_text_size;        // 64 / 32
  int address_text_max;        // 62 / 30
  int waiting_text_control;    // 1022 / 1032
  int idle_step_ms;            // 12 / 10: the main thread's sleep after the upgrade command
  int address_dialog_phone;    // 305 / 168
  int icon_resource_id;        // 286 / 106
  const DialogTemplate* dialogs;
  int dialog_count;
  // fwrescue: called by the connecting dialog when it opens in recovery mode
  // (starts the locate worker). Null in fwpush.
  void (*connecting_opened_in_recovery)(ui_window window);
};

extern const ProgramVariant* g_variant;
