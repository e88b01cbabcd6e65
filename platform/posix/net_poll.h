// The Linux backend's one poll with a program-clock limit, shared by net_wait_readable
// and net_wait_event: ppoll on `count` descriptors for `ms` milliseconds of the program
// clock (< 0: no limit), going on after a signal for what is left. Returns ppoll's result.
#pragma once
#include <poll.h>

int net_poll_for(pollfd* fds, int count, int ms);
