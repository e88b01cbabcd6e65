// The steps the two program entries share, in the order they run them.
//
// program_prepare: the variant, the start value of image_stage, the dialog templates and
// the TFTP finish hook, before init_program. run_address_step: the address dialog whose
// template the phone flag chooses; 1 when it ended with a usable device address.
// query_device_status: the status-page request; > 0 answered. idle_forever: the main
// thread's sleep after the upgrade command (the TFTP side ends the process).
// run_second_stage: fwpush two-image mode: wait for image_stage to turn Target (the
// listener has named the Target file by then), send the second upgrade command, idle.
#pragma once
#include <stdint.h>

#include "variant.h"

void program_prepare(const ProgramVariant* variant);
int run_address_step(void);
int query_device_status(void);
[[noreturn]] void idle_forever(void);
[[noreturn]] void run_second_stage(uint16_t port);
