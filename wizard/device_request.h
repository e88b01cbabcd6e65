// Fetching a device page the wizard's way.
//
// run_device_request: connecting dialog 105 on the calling thread, one worker per attempt
// (so Cancel works even while a connect hangs), the credentials prompt on a challenge;
// returns > 0 (answered, that many bytes in buffer) or 0 (no response), never -1.
// device_transaction: one attempt's work, on whichever thread calls it: the HTTP client
// with the program's connection policy, the run's Digest state and DeviceInfo; the fatal
// outcomes (no socket, no local port, fwrescue's failed connect) show their message and
// end the process from that thread. Returns > 0, 0, or -1 (credentials needed).
// send_upgrade_command: GET /admin/upgrade?tftp://<local_address>:<port><tftp_file_name>
// through run_device_request; the reply is not looked at. While it runs,
// g_app.command_in_flight is set (the post-upload poll waits for it).
#pragma once
#include <stdint.h>

int run_device_request(uint32_t local_address, uint16_t local_port, uint32_t device_address,
                       uint16_t device_port, const char* path, char* buffer, int limit);
int device_transaction(uint32_t local_address, uint16_t local_port, uint32_t device_address,
                       uint16_t device_port, const char* path, char* buffer, int limit);
void send_upgrade_command(uint16_t port);
