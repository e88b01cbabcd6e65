// Startup of both programs, run once by the program entry after g_variant is set:
// socket layer (the variant's version; a failure ends the run with "Upgrade Failed:
// Winsock init error"), the PC's addresses, digest state cleared, random seed, common
// controls, the embedded image(s), identify_model. An image that is missing or shorter
// than its 128-byte header ends the run with an error box (exit code 0).
#pragma once
#include <stdint.h>

#include "../platform/limits.h"

enum { LOCAL_ADDRESS_SLOTS = MAX_PC_ADDRESSES };

void init_program(void);
// The image's row in g_variant's model table: g_app.model, model_name (the row's name or
// "ODM-Product") and phone_model (1 for a phone row, else 0).
void identify_model(void);

// The address-list step: the first (at most 8) of `found` into `slots` in order, the
// rest of `slots` zeroed; *local_address = the first one, or 0 when there is none.
void store_local_addresses(const uint32_t* found, int found_count,
                           uint32_t slots[LOCAL_ADDRESS_SLOTS], uint32_t* local_address);
