// The process entry of the Windows programs: keep the instance, run the program, end.
// The command line and show state are not used; the programs take no arguments.
#include <windows.h>

#include "../entry.h"
#include "../thread.h"
#include "instance.h"

static HINSTANCE g_instance;

void win32_set_instance(HINSTANCE instance) { g_instance = instance; }

HINSTANCE win32_instance(void) {
  return g_instance ? g_instance : GetModuleHandleA(nullptr);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  win32_set_instance(instance);
  // Ending here rather than returning: worker threads may still run, and the exit code
  // must be the program's own.
  end_process(program_main());
}
