// One device's exchanges, the same on the wire as the dialog programs' (status page with
// Digest when asked, upgrade command, the image by TFTP from the port the command names,
// the reflash wait, the polls after it), run by a worker with its own reply buffer and
// the device's own Digest state and DeviceInfo; the upgrade command runs on a short-lived
// thread with a slot of its own (fleet_command.h) while the worker serves TFTP. Every
// outcome lands in the device record (outcome and message); nothing here prints a table
// or ends the process.
#pragma once
#include "fleet_run.h"

// The status page only: `before` filled, outcome SUCCESS or FAILED.
void fleet_status(FleetRun* run, FleetDevice* device, FleetWorker* worker);

// Status, model check, upgrade command, TFTP request and transfer; ends in
// STEP_REFLASHING with the deadline set, or finished (failed) before the transfer.
void fleet_upgrade_first(FleetRun* run, FleetDevice* device, FleetWorker* worker);
// After the deadline: the end of the upgrade command's request (bounded), the polls and
// the version check (or the report of a transfer that timed out). Finishes the device.
void fleet_upgrade_second(FleetRun* run, FleetDevice* device, FleetWorker* worker);

// fwrescue's recovery path for one serial, start to end (locate over the group, the
// start-download request, the transfer to the group, the reflash wait, one poll).
// `recovery_socket` is the run's one socket on port 4811 (see fleet_recovery.h).
void fleet_recover(FleetRun* run, FleetDevice* device, FleetWorker* worker,
                   intptr_t recovery_socket);

// How long a device told to upgrade may take to ask for the image: it begins only when
// idle (a call in progress holds it back). The dialog program waits until Cancel.
enum { FLEET_REQUEST_WAIT_MS = 300000 };
