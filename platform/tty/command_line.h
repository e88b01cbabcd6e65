// The command line of the Linux terminal programs: --help and --version (GNU style), and
// a usage error (on stderr, exit status 2) for anything else. Only called when there are
// arguments; returns the exit status of the process.
#pragma once

int tty_command_line(int argc, char** argv);
