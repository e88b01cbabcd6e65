// Linux only: whether a bind was refused for lack of rights (EACCES or EPERM: a port
// below 1024 without root or cap_net_bind_service). The terminal front end reads it when
// the process ends, to tell the user how to get the right; the program's own messages
// stay as they are.
#pragma once

bool net_bind_was_refused(void);
