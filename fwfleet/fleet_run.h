// What every worker of one fwfleet run shares: the options, the image (one read-only
// copy for all devices), the model it is for, the credentials, and the devices.
//
// Credentials: the password comes from --password-file or FWFLEET_PASSWORD before the
// run starts, or is asked once, by the first worker whose device wants it (the others
// wait for that answer); fleet_password() hands it out.
#pragma once
#include <stdint.h>

#include <atomic>

#include "fleet_device.h"
#include "fleet_options.h"
#include "../core/firmware_image.h"

enum { FLEET_REPLY_LIMIT = 131071 };  // the dialog programs' reply buffer less its NUL

enum PasswordState { PASSWORD_UNKNOWN, PASSWORD_ASKING, PASSWORD_KNOWN, PASSWORD_NONE };

struct FleetRun {
  const FleetOptions* options;
  FirmwareImage image;
  const ModelRow* model;      // the image's row; null when its tag is in no row
  const char* model_name;     // the row's name, or "ODM-Product"
  int reflash_units;          // the model's reflash wait in 32 ms units
  char password[128];
  std::atomic<int> password_state;
  bool may_ask_password;      // stdin is a terminal
  bool live;                  // stdout takes live progress lines
  FleetDevice* devices;
  int device_count;
};

// The password for a device that asked; false when there is none to give.
bool fleet_password(FleetRun* run, char* out, int size);

// A worker's own space: the reply buffer of its HTTP transactions (131,072 bytes).
struct FleetWorker {
  char* buffer;
  int limit;
};

// One line "ADDRESS: text" on stdout in plain (not live) mode; whole lines only, so lines
// of different workers never mix.
void fleet_log(const FleetRun* run, const FleetDevice* device, const char* text);
