// The steps of the upgrade wizard that the program entries and the TFTP side call.
//
// Dialog procedures follow platform/ui.h. run_device_request is the one way to fetch a
// device page: connecting dialog 105 on the calling thread, one worker per attempt,
// credentials prompt on a challenge; it returns > 0 (answered) or 0, never -1.
#pragma once
#include <stdint.h>

#include "../core/tftp_server.h"
#include "../platform/ui.h"

int warning_dialog(ui_window window, UiEvent event, int id);
int address_dialog(ui_window window, UiEvent event, int id);
int password_dialog(ui_window window, UiEvent event, int id);
int confirm_dialog(ui_window window, UiEvent event, int id);
int connecting_dialog(ui_window window, UiEvent event, int id);
int success_dialog_proc(ui_window window, UiEvent event, int id);

// 0 valid (out holds the address), 1 part above 255, 2 more than four parts, 3 fewer,
// 4 length outside 7..15, 5 a character other than digits, '.' and '*'.
int validate_ip_text(const char* text, uint32_t* out);

int run_device_request(uint32_t local_address, uint16_t local_port, uint32_t device_address,
                       uint16_t device_port, const char* path, char* buffer, int limit);

// GET /admin/upgrade?tftp://<local_address>:<port><tftp_file_name> through
// run_device_request; the result is not looked at.
void send_upgrade_command(uint16_t port);

// After a transfer, on the listener thread (installed as the TFTP finish hook).
void finish_upgrade(TftpSession* session, int failed);

// The program entries.
int fwpush_main(void);
int fwrescue_main(void);
