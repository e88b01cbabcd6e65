// The process entry of fwrescue.
#include "../platform/entry.h"
#include "program.h"

int program_main(void) { return fwrescue_main(); }
