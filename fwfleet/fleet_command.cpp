// The pool of upgrade-command slots (see fleet_command.h). The state word carries the
// hand-overs: release on every change that publishes the slot's contents, acquire on
// every read that goes on to use them.
#include "fleet_command.h"

static FleetUpgradeCommand g_commands[FLEET_COMMAND_SLOTS];

FleetUpgradeCommand* fleet_command_claim(void) {
  for (int i = 0; i < FLEET_COMMAND_SLOTS; i++) {
    int expected = COMMAND_FREE;
    if (g_commands[i].state.compare_exchange_strong(expected, COMMAND_RUNNING,
                                                    std::memory_order_acq_rel))
      return &g_commands[i];
  }
  return nullptr;
}

void fleet_command_end(FleetUpgradeCommand* c) {
  int expected = COMMAND_RUNNING;
  if (!c->state.compare_exchange_strong(expected, COMMAND_ENDED, std::memory_order_acq_rel))
    c->state.store(COMMAND_FREE, std::memory_order_release);  // its owner gave it up
}

bool fleet_command_ended(FleetUpgradeCommand* c, int* result) {
  if (c->state.load(std::memory_order_acquire) != COMMAND_ENDED) return false;
  if (result != nullptr) *result = c->result;
  return true;
}

void fleet_command_release(FleetUpgradeCommand* c) {
  int expected = COMMAND_RUNNING;
  if (!c->state.compare_exchange_strong(expected, COMMAND_ABANDONED, std::memory_order_acq_rel))
    c->state.store(COMMAND_FREE, std::memory_order_release);  // it had ended
}
