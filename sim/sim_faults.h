// Seeded random faults on the TFTP path, as a lossy network would cause them: arriving
// DATA and OACK datagrams and our own ACKs can be dropped, duplicated or held back (a held
// datagram lets later ones overtake it: reordering).
//
// Every decision is a pure function of the seed and the datagram (direction, opcode,
// block number, and how many times that same datagram was seen just before), not of a
// running random stream: a run with the same seed drops the same copies of the same
// blocks, however the timing of the peer differs, so a failure can be replayed.
#pragma once
#include <cstdint>

struct FaultConfig {
  double loss_rx = 0;      // percent of arriving DATA/OACK dropped
  double loss_tx = 0;      // percent of own ACKs dropped
  double dup = 0;          // percent duplicated (both directions)
  double delay = 0;        // percent held back (both directions)
  int delay_max_ms = 150;  // a held datagram waits 1..delay_max_ms ms
  uint64_t seed = 0;

  bool any() const { return loss_rx > 0 || loss_tx > 0 || dup > 0 || delay > 0; }
};

struct FaultVerdict {
  bool drop = false;
  bool dup = false;
  int delay_ms = 0;  // 0: at once
};

class FaultDice {
 public:
  explicit FaultDice(const FaultConfig& c) : c_(c) {}
  // inbound: a datagram that arrived (only DATA and OACK are touched); otherwise one we
  // send (only ACKs are touched). Other opcodes get an empty verdict.
  FaultVerdict decide(bool inbound, int opcode, long block);

 private:
  double draw(uint64_t key, uint64_t salt) const;  // uniform in [0, 100)
  int occurrence(uint64_t key);

  FaultConfig c_;
  // The last few datagrams seen and how often: a repeat of block k (a re-send, our
  // re-ACK) is its own datagram with its own dice, yet the same in every replay.
  struct Seen { uint64_t key = ~0ull; int count = 0; };
  Seen seen_[8];
  int next_ = 0;
};
