// The one line the terminal programs print on stderr when the run needed a port that an
// ordinary user may not bind (TFTP, UDP 69 to 168): how to get the right.
#pragma once

void tty_print_rights_hint(void);
