// Drop-down list 1017 of the address and recovery dialogs: the PC's own addresses, in the
// order init_program found them, the first one selected. The list ends at the first zero
// entry of local_addresses (at most 8).
#pragma once
#include <stdint.h>

#include "../platform/ui.h"

void fill_local_address_list(ui_window window);
// The entry of local_addresses at the selected position; false when nothing is selected
// (the PC has no address to list).
bool selected_local_address(ui_window window, uint32_t* address);
