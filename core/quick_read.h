// When the TFTP loop keeps reading after a send instead of going to sleep.
//
// A peer on the same machine or a quick LAN often answers a DATA block within tens of
// microseconds, sooner than a sleeping thread is woken again: with the client on another
// core, the wake-up alone about doubled every block's round trip here. So after a packet
// goes out the socket may be read over and over for up to QUICK_READ_US of real time
// before the thread sleeps ("a spin"). A spin only goes on while it pays: after
// QUICK_READ_MISSES spins in a row that caught nothing the loop sleeps at once, and tries
// one spin again only every QUICK_READ_PROBE_EVERY sends, so a slow peer (a device behind
// a router, a client on the same core that cannot answer while we spin) costs next to no
// processor time. Pure bookkeeping: no clock and no socket here.
#pragma once

enum {
  QUICK_READ_US = 60,
  QUICK_READ_MISSES = 2,
  QUICK_READ_PROBE_EVERY = 512
};

struct QuickRead {
  int misses;      // spins in a row that caught nothing
  int since_probe; // sends with nothing read at once since the last probe
};

// A fresh record: spinning is on.
void quick_read_init(QuickRead* q);
// Asked once per send that found nothing to read at once: whether to spin now.
bool quick_read_due(QuickRead* q);
// What the spin found: an answer (on again) or nothing.
void quick_read_result(QuickRead* q, bool caught);
