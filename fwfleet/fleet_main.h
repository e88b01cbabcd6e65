// fwfleet's program: the command line, the image, the devices, the workers, the tables.
// Returns the exit status: 0 every device succeeded (status: answered), 1 some failed or
// were not started, 2 a usage error (or an image or file that cannot be used).
#pragma once

int fleet_main(int argc, char** argv);
