// The programs' fixed limits, named once: every fixed table that holds such things is
// sized from here, in whichever layer it lives.
#pragma once

enum {
  MAX_PC_ADDRESSES = 8,      // the PC's own IPv4 addresses offered in the address lists
  MAX_DIALOG_CONTROLS = 40   // controls of one dialog template
};
