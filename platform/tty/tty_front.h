// The tty front end: starts curses on the terminal, installs the front end and the input
// thread. False (after saying why on stderr) when there is no usable terminal. The
// terminal is given back in the front end's process_ending hook (end_process).
#pragma once

bool tty_start(void);
