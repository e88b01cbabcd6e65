// The one process-wide record through which every step of a run hands its results on.
//
// Zero-filled at load; image_stage starts at the program's build setting. Fields are
// written by one step before the next step reads them (see each step's header); the
// fields two threads touch at the same time are atomics: image_stage (the listener turns
// it to Target and so hands the main thread the second stage's file name, which it wrote
// before) and command_in_flight (the main thread's upgrade command may still wait for its
// reply while the listener wants to poll the device after the upload; the poll waits).
#pragma once
#include <atomic>
#include <stdint.h>

#include "../core/device_info.h"
#include "../core/digest_auth.h"
#include "../core/firmware_image.h"
#include "../platform/limits.h"
#include "../platform/net.h"

enum { IMAGE_STAGE_TRANSITION = 0, IMAGE_STAGE_TARGET = 1 };
enum { MODE_RECOVERY = 0, MODE_UPGRADE = 1 };
enum { RESPONSE_BUFFER_SIZE = 131072, RESPONSE_LIMIT = 131071 };
struct AppState {
  uint32_t local_addresses[MAX_PC_ADDRESSES];
  uint32_t local_address;
  uint32_t device_address;
  char device_text[64];  // fwrescue uses 32 bytes of it (variant.device_text_size)
  char model_name[32];
  const ModelRow* model;  // the image's row in the model table; null: none matched
  int phone_model;
  int mode;                      // fwrescue: MODE_UPGRADE / MODE_RECOVERY
  std::atomic<int> image_stage;  // fwpush: IMAGE_STAGE_*
  FirmwareImage image;
  FirmwareImage transition_image;  // fwpush two-image mode only
  char tftp_file_name[128];
  char host_name[128];
  DeviceInfo device_info;
  DigestAuthState digest;
  char response_buffer[RESPONSE_BUFFER_SIZE];
  std::atomic<bool> command_in_flight;
  // fwrescue recovery fields
  char recovery_serial[20];
  unsigned char recovery_reply[100];
  net_socket recovery_socket;  // NET_NO_SOCKET until the first recovery request
  int recovery_progress;
};

extern AppState g_app;
