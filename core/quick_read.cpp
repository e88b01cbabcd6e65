// The spin-or-sleep bookkeeping of the TFTP loop (see quick_read.h).
#include "quick_read.h"

// Spins are due until two miss in a row, then only once every 512 asks; any catch resets both
// counters.
void quick_read_init(QuickRead* q) {
  q->misses = 0;
  q->since_probe = 0;
}

bool quick_read_due(QuickRead* q) {
  if (q->misses < QUICK_READ_MISSES) return true;
  // After two misses, asks 1 to 511 return false and ask 512 resets the count and probes.
  if (++q->since_probe < QUICK_READ_PROBE_EVERY) return false;
  q->since_probe = 0;
  return true;
}

void quick_read_result(QuickRead* q, bool caught) {
  if (caught) {
    q->misses = 0;
    q->since_probe = 0;
  } else if (q->misses < QUICK_READ_MISSES) {
    q->misses++;
  }
}
