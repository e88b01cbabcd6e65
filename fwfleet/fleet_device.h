// One device of a fleet run: what it is, how far its exchange has come and how it ended.
//
// A record costs about 3 KiB (its Digest state and two DeviceInfo copies); the reply
// buffer and the TFTP server belong to the worker that runs a step, the upgrade command's
// buffer to a slot of the run's pool (fleet_command.h) while it is in flight.
// `step` hands a device from one worker to the next: a worker claims a device by moving
// it from a waiting step to a running one, and everything else in the record is written
// only by the worker holding it (the handing over is the synchronisation). `phase` and
// `bytes` are also read by the progress display while a worker runs, hence atomics.
#pragma once
#include <stdint.h>

#include <atomic>

#include "fleet_options.h"
#include "../core/device_info.h"
#include "../core/digest_auth.h"
#include "../core/firmware_image.h"

enum FleetStep {
  STEP_QUEUED,          // nothing sent yet
  STEP_FIRST_RUNNING,   // a worker runs status, model check, command and transfer
  STEP_REFLASHING,      // waiting for reflash_deadline; no worker holds it
  STEP_SECOND_RUNNING,  // a worker runs the polls and the version check
  STEP_FINISHED         // outcome set
};

enum FleetPhase {
  PHASE_QUEUED, PHASE_STATUS, PHASE_COMMAND, PHASE_WAITING_REQUEST, PHASE_TRANSFER,
  PHASE_REFLASH, PHASE_POLL, PHASE_LOCATE, PHASE_DONE
};

enum FleetOutcome {
  OUTCOME_NONE,
  OUTCOME_SUCCESS,      // upgraded / recovered and checked; status: the page was read
  OUTCOME_FAILED,       // `message` says why, in the dialog programs' words where they have one
  OUTCOME_NOT_STARTED   // Ctrl-C came before anything was sent to it
};

struct FleetDevice {
  char target[FLEET_TARGET_SIZE];  // the address or serial as given
  uint32_t address;                // host order; 0 until known (recovery: from the reply)
  uint32_t local_address;          // the PC's address towards it
  std::atomic<int> step;
  std::atomic<int> phase;
  std::atomic<uint32_t> bytes;     // acknowledged so far in the transfer
  uint32_t image_size;
  uint32_t reflash_deadline;       // program clock
  uint32_t reflash_ms;             // the model's whole wait
  bool transfer_failed;            // timed out: reported after the reflash wait
  struct FleetUpgradeCommand* command;  // the upgrade command while its request may run; else null
  DigestAuthState digest;
  int silent_retries;
  DeviceInfo before;
  DeviceInfo after;
  FleetOutcome outcome;
  char message[160];
  uint32_t started_ms, transfer_started_ms, transfer_ms, total_ms;
};

const char* fleet_phase_name(FleetPhase phase);
const char* fleet_outcome_name(FleetOutcome outcome);
