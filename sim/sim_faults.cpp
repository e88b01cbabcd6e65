/*
 * Turns each TFTP datagram into a fault verdict that can be replayed. decide builds a key from the
 * direction, opcode and block, and folds in how often that key was just seen. It then rolls
 * separate dice for drop, duplicate and delay by hashing the key with the seed and a salt for each
 * kind of fault.
 */
#include "sim_faults.h"

namespace {
// splitmix64: a well-mixed 64-bit hash of a 64-bit input.
uint64_t mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}
enum : uint64_t { kSaltDrop = 1, kSaltDup = 2, kSaltDelay = 3, kSaltDelayLength = 4 };
}  // namespace

// The top 53 bits of the hash are scaled into [0, 100), so the value compares directly with a
// percentage such as loss_rx.
double FaultDice::draw(uint64_t key, uint64_t salt) const {
  uint64_t h = mix(mix(c_.seed ^ mix(key)) + salt);
  return static_cast<double>(h >> 11) * (100.0 / 9007199254740992.0);  // 53 bits
}

// Returns 0 for a key not among the last eight and 1, 2, ... for its repeats. A new key overwrites
// the slots in turn, oldest first.
int FaultDice::occurrence(uint64_t key) {
  for (Seen& s : seen_)
    if (s.key == key) return ++s.count;
  Seen& s = seen_[next_];
  next_ = (next_ + 1) % 8;
  s.key = key;
  s.count = 0;
  return 0;
}

FaultVerdict FaultDice::decide(bool inbound, int opcode, long block) {
  FaultVerdict v;
  bool touched = inbound ? (opcode == 3 || opcode == 6) : opcode == 4;
  if (!touched || !c_.any()) return v;
  uint64_t base = (static_cast<uint64_t>(inbound) << 56) | (static_cast<uint64_t>(opcode & 0xff) << 48) |
                  (static_cast<uint64_t>(block) & 0xffffffffull);
  // The repeat count lands in bits 32 and up, so the third copy of block 5 gets dice of its own
  // and the same dice in every run.
  uint64_t key = base ^ (static_cast<uint64_t>(occurrence(base)) << 32);
  if (draw(key, kSaltDrop) < (inbound ? c_.loss_rx : c_.loss_tx)) {
    v.drop = true;
    return v;
  }
  v.dup = draw(key, kSaltDup) < c_.dup;
  if (c_.delay_max_ms > 0 && draw(key, kSaltDelay) < c_.delay)
    v.delay_ms = 1 + static_cast<int>(draw(key, kSaltDelayLength) / 100.0 * c_.delay_max_ms);
  return v;
}
