/*
 * Shows the PC's own addresses as dotted quads in drop-down 1017 and maps the chosen entry back to
 * its address, counting entries the same way in both directions so a list position indexes
 * local_addresses directly.
 */
#include "local_address_list.h"

#include <stdio.h>

#include "app_state.h"
#include "dialog_ids.h"

enum { MAX_LOCAL_ADDRESSES = 8 };

static int local_address_count(void) {
  int count = 0;
  while (count < MAX_LOCAL_ADDRESSES && g_app.local_addresses[count] != 0) count++;
  return count;
}

void fill_local_address_list(ui_window window) {
  int count = local_address_count();
  for (int i = 0; i < count; i++) {
    uint32_t a = g_app.local_addresses[i];
    char text[16];
    snprintf(text, sizeof text, "%u.%u.%u.%u", (unsigned)(a >> 24) & 0xFF,
             (unsigned)(a >> 16) & 0xFF, (unsigned)(a >> 8) & 0xFF, (unsigned)a & 0xFF);
    ui_list_add(window, IDC_LOCAL_ADDRESSES, text);
  }
  if (count > 0) ui_list_select(window, IDC_LOCAL_ADDRESSES, 0);
}

bool selected_local_address(ui_window window, uint32_t* address) {
  int index = ui_list_selected(window, IDC_LOCAL_ADDRESSES);
  // A negative index (nothing selected) or one past the counted entries returns false.
  if (index < 0 || index >= local_address_count()) return false;
  *address = g_app.local_addresses[index];
  return true;
}
