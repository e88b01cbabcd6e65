// The process entry lives in the backend (WinMain on Windows, main() for the tty and
// scripted front ends on Linux); it stores what the platform needs (the instance handle)
// and calls the program's own entry, which each program defines once.
#pragma once

int program_main(void);
