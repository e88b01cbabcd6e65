// The end of the process on Linux: the front end restores the terminal or writes the
// transcript's last line, then the process ends at once, without running destructors or
// waiting for other threads (they may be blocked in a socket call, as on Windows).
#include <stdio.h>
#include <unistd.h>

#include "../thread.h"
#include "frontend.h"

void end_process(int exit_code) {
  const FrontEnd* f = frontend_current();
  if (f && f->process_ending) f->process_ending(exit_code);
  fflush(stdout);
  fflush(stderr);
  _exit(exit_code);
}
