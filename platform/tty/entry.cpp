// main() of the Linux terminal programs: the dialogs drawn with ncurses. A plain return
// from program_main ends through end_process too, which gives the terminal back. Any
// argument is the command line's business (--help, --version), never a run's.
#include "../entry.h"
#include "../thread.h"
#include "command_line.h"
#include "tty_front.h"

int main(int argc, char** argv) {
  if (argc > 1) return tty_command_line(argc, argv);
  if (!tty_start()) return 1;
  end_process(program_main());
}
