// main() of the Linux terminal programs: the dialogs drawn with ncurses. A plain return
// from program_main ends through end_process too, which gives the terminal back.
#include "../entry.h"
#include "../thread.h"
#include "tty_front.h"

int main(void) {
  if (!tty_start()) return 1;
  end_process(program_main());
}
