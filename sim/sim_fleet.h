// Many simulated devices in one process: the settings of device k (1..devices) from the
// common flags and its rows of the device table. Device k sits at --address + k - 1; when
// its rows do not say otherwise it differs from device 1 in its serial (last three
// digits = k), its MAC (k - 1 added to the last two bytes) and its fault seed (+ k - 1).
#pragma once
#include "sim_options.h"

// False (message on stderr) when a row of device k does not parse.
bool device_options(const SimOptions& common, int k, SimOptions* out);
