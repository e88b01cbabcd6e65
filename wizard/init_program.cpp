// init_program: what both programs do before their first dialog.
#include "init_program.h"

#include <stdio.h>
#include <string.h>

#include "app_state.h"
#include "dialog_support.h"
#include "../core/firmware_image.h"
#include "variant.h"
#include "../platform/clock.h"
#include "../platform/net.h"
#include "../platform/ui.h"

// The lookup may know more addresses than the dialogs can list; asking for a few more
// than 8 lets the list step itself do the cut, in the lookup's order.
enum { LOOKUP_MAX = 16 };

void store_local_addresses(const uint32_t* found, int found_count,
                           uint32_t slots[LOCAL_ADDRESS_SLOTS], uint32_t* local_address) {
  memset(slots, 0, sizeof(uint32_t) * LOCAL_ADDRESS_SLOTS);
  int n = found_count < LOCAL_ADDRESS_SLOTS ? found_count : LOCAL_ADDRESS_SLOTS;
  for (int i = 0; i < n; i++) slots[i] = found[i];
  *local_address = n > 0 ? slots[0] : 0;
}

// Without its image the program has nothing to deliver: say so and end, as every fatal
// condition does, with exit code 0.
static void load_or_end(int resource_id, FirmwareImage* image) {
  switch (load_firmware_image(resource_id, image)) {
    case IMAGE_LOADED:
      return;
    case IMAGE_MISSING:
      fail_and_exit("Upgrade Failed: Firmware image not found in this program");
    case IMAGE_TOO_SHORT:
      fail_and_exit("Upgrade Failed: Firmware image is damaged (shorter than its header)");
  }
}

void identify_model(void) {
  const ModelRow* row = match_model(g_variant->models, g_variant->model_count, g_app.image.header);
  g_app.model = row;
  snprintf(g_app.model_name, sizeof g_app.model_name, "%s", row ? row->name : UNKNOWN_MODEL_NAME);
  g_app.phone_model = row && row->phone ? 1 : 0;
}

void init_program(void) {
  if (net_startup(g_variant->winsock_major, g_variant->winsock_minor) != 0)
    fail_and_exit("Upgrade Failed: Winsock init error");

  uint32_t found[LOOKUP_MAX];
  int count = net_local_addresses(found, LOOKUP_MAX, g_app.host_name, (int)sizeof g_app.host_name);
  if (count < 0) count = 0;
  store_local_addresses(found, count, g_app.local_addresses, &g_app.local_address);

  memset(&g_app.digest, 0, sizeof g_app.digest);
  random_seed(clock_ms());
  ui_init_common_controls(g_variant->icc_classes);

  load_or_end(g_variant->firmware_resource_id, &g_app.image);
  if (g_app.image_stage.load() == IMAGE_STAGE_TRANSITION)
    load_or_end(g_variant->transition_resource_id, &g_app.transition_image);
  identify_model();
}
