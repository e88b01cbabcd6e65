// The Windows backend's entry file also holds WinMain, which names program_main; a
// console program starts at main() instead, so WinMain never runs and this is never called.
#include "../platform/entry.h"

int program_main(void) { return 2; }
