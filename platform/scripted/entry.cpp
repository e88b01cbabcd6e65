// main() of a program built with the scripted front end: `PROGRAM SCRIPT [ARGS...]`.
// A plain return from program_main ends through end_process too, so every run's
// transcript ends with its "exit N" line.
#include <stdio.h>

#include "../entry.h"
#include "../thread.h"
#include "player.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s SCRIPT [ARGS...]\n", argv[0]);
    return 2;
  }
  if (!scripted_start(argv[1], argc - 2, argv + 2)) return 2;
  end_process(program_main());
}
