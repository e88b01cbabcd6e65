// send_upgrade_command: tells the device to fetch the run's file from the PC's TFTP
// server. Whatever the device answers, the run goes on to wait for its read request.
#include <stdio.h>

#include "app_state.h"
#include "device_request.h"
#include "../core/http_client.h"

void send_upgrade_command(uint16_t port) {
  uint32_t a = g_app.local_address;
  // The run's names ("/qox7fff.bi1" at most) keep the path well inside 128 bytes; the
  // buffer is sized for any tftp_file_name all the same.
  char path[64 + sizeof g_app.tftp_file_name];
  snprintf(path, sizeof path, "/admin/upgrade?tftp://%u.%u.%u.%u:%u%s",
           (unsigned)(a >> 24) & 0xFF, (unsigned)(a >> 16) & 0xFF, (unsigned)(a >> 8) & 0xFF,
           (unsigned)a & 0xFF, (unsigned)port, g_app.tftp_file_name);
  // A device may fetch the image while it still holds this request's connection open;
  // the listener's post-upload poll shares the reply buffer, DeviceInfo and the Digest
  // state with this request, so it waits until this one has ended.
  g_app.command_in_flight.store(true);
  run_device_request(g_app.local_address, HTTP_FIRST_LOCAL_PORT, g_app.device_address,
                     HTTP_DEVICE_PORT, path, g_app.response_buffer, RESPONSE_LIMIT);
  g_app.command_in_flight.store(false);
}
