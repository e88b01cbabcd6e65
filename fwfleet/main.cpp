// fwfleet's process entry, the same on Linux and Windows (a console program on both).
#include "fleet_main.h"

#include "../platform/thread.h"

int main(int argc, char** argv) {
  // Ending here rather than returning: a worker may still sit in a blocking socket call
  // (a device that never closes), and the exit status must be the run's.
  end_process(fleet_main(argc, argv));
}
