// --help and --version of the terminal programs. The texts follow GNU's layout, so that
// help2man makes the manual pages of the Debian package straight from them.
#include "command_line.h"

#include <stdio.h>
#include <string.h>

#include "../about.h"

// Referenced weakly, like the resource table: a test program of the front end that
// defines only program_main still links, and then names itself by argv[0].
__attribute__((weak)) void program_about(ProgramAbout* about);

#ifndef FW_PROJECT_VERSION
#define FW_PROJECT_VERSION "0"
#endif

namespace {

void print_help(const ProgramAbout& a) {
  printf("Usage: %s [OPTION]\n", a.name);
  printf("%s\n\n", a.purpose);
  printf("Without an option, %s shows its dialogs in this terminal and leads through\n"
         "the upgrade: type the device's IPv4 address, check what the device reports,\n"
         "confirm. The image it puts on the device is built into the program.\n",
         a.name);
  if (a.recovery)
    printf("Its first dialog also offers to revive a device that waits in recovery mode:\n"
           "type the device's serial number and the program finds it on the LAN.\n");
  printf("\nKeys: Tab and Shift+Tab move between controls, Enter presses the default\n"
         "button, Esc cancels, arrows pick list entries, PgUp/PgDn scroll.\n\n");
  printf("      --help     display this help and exit\n");
  printf("      --version  output version information and exit\n\n");
  if (a.image_version)
    printf("Embedded firmware image: version %s%s%s.\n\n", a.image_version,
           a.image_model ? ", for the " : "", a.image_model ? a.image_model : "");
  printf("Network: the PC serves the image by TFTP on UDP port 69 (or the next free one\n"
         "up to 168) and reaches the device on TCP port 80.\n");
  if (a.recovery)
    printf("Recovery uses UDP ports 4810 and 4811 and the multicast group 234.4.8.10.\n");
  printf("Ports below 1024 need root or the capability cap_net_bind_service, which the\n"
         "Debian package grants to the program.\n");
  printf("\nExit status: 0 at the end of every run, success or failure (the dialogs tell\n"
         "which); 1 without a usable terminal; 2 for a wrong command line.\n");
}

void print_version(const ProgramAbout& a) {
  printf("%s %s\n", a.name, FW_PROJECT_VERSION);
  if (a.image_version)
    printf("Embedded firmware image %s%s%s\n", a.image_version, a.image_model ? " for the " : "",
           a.image_model ? a.image_model : "");
  else
    printf("No embedded firmware image\n");
}

}  // namespace

int tty_command_line(int argc, char** argv) {
  ProgramAbout about = {};
  if (program_about) program_about(&about);
  if (!about.name) about.name = argv[0];
  if (!about.purpose) about.purpose = "A program of the fwtools package.";
  // As getopt would: every argument is checked first, then --help wins over --version.
  bool help = false;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--help") == 0) {
      help = true;
    } else if (strcmp(argv[i], "--version") != 0) {
      if (argv[i][0] == '-')
        fprintf(stderr, "%s: unrecognized option '%s'\n", about.name, argv[i]);
      else
        fprintf(stderr, "%s: unexpected argument '%s'\n", about.name, argv[i]);
      fprintf(stderr, "Usage: %s [--help | --version]\n", about.name);
      fprintf(stderr, "Try '%s --help' for more information.\n", about.name);
      return 2;
    }
  }
  if (help)
    print_help(about);
  else
    print_version(about);
  return 0;
}
