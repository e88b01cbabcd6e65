// The upgrade command's slots: what one command in flight needs while it runs on a thread
// of its own (a small reply buffer, its own DeviceInfo, its result), so that the worker
// that sent it can serve the device's TFTP request meanwhile — a device may fetch the
// image, or even reflash, before it answers the command.
//
// A fixed pool, shared by the run; a slot belongs to one command at a time, never to a
// device. Ownership: the worker claims a slot (FREE -> RUNNING), fills it and starts the
// thread; the thread marks it ENDED when its request is over. The device's worker then
// reads the result and releases it (ENDED -> FREE). A worker that gives the command up
// while it still runs abandons it (RUNNING -> ABANDONED) and the thread frees the slot
// itself when its request ends. While a slot is RUNNING its thread alone uses the
// device's Digest state; nobody else sends that device a request until the slot is
// released or abandoned.
#pragma once
#include <atomic>

#include "../core/device_info.h"

struct FleetRun;
struct FleetDevice;

// Room for the request (path and the longest Authorization line) and for the head of the
// reply: only its status is looked at, or the challenge of a 401.
enum { FLEET_COMMAND_LIMIT = 2047, FLEET_COMMAND_SLOTS = 128 };

enum FleetCommandState { COMMAND_FREE, COMMAND_RUNNING, COMMAND_ENDED, COMMAND_ABANDONED };

struct FleetUpgradeCommand {
  std::atomic<int> state;
  FleetRun* run;
  FleetDevice* device;
  char path[96];
  int result;        // the exchange's RequestResult; read only once ENDED
  DeviceInfo info;   // the reply is no status page: kept apart from the device's own
  char buffer[FLEET_COMMAND_LIMIT + 1];
};

// A free slot, now RUNNING and owned by the caller; null when all are taken.
FleetUpgradeCommand* fleet_command_claim(void);
// The command's thread, at its end: ENDED for the owner, or FREE when it was abandoned.
void fleet_command_end(FleetUpgradeCommand* command);
// True once the request is over; *result then holds its result.
bool fleet_command_ended(FleetUpgradeCommand* command, int* result);
// The owner is done with the slot: freed when the request is over, abandoned otherwise.
void fleet_command_release(FleetUpgradeCommand* command);
