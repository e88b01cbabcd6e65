// The console of a command-line program (fwfleet): Ctrl-C, whether an output is a
// terminal that takes live lines, and a secret typed without echo.
//
// console_catch_interrupt installs the handler once (SIGINT on Linux, a console control
// handler on Windows); from then on Ctrl-C does not end the process, it only counts, and
// console_interrupts() tells how many have come (readable from any thread). Nothing here
// prints anything the caller did not ask for.
#pragma once

void console_catch_interrupt(void);
int console_interrupts(void);

enum ConsoleStream { CONSOLE_STDIN = 0, CONSOLE_STDOUT = 1, CONSOLE_STDERR = 2 };
// True when the stream is a terminal that understands the cursor-up and erase-line
// escapes (on Windows: a console where virtual terminal processing could be switched on).
bool console_is_terminal(ConsoleStream stream);

// Writes `prompt` to stderr, reads one line from stdin with echo off (when stdin is a
// terminal), strips the line end and stores at most capacity-1 characters and a NUL.
// Returns the length, or -1 at end of input.
int console_read_secret(const char* prompt, char* out, int capacity);
