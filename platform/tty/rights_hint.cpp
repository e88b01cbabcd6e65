// Ports below 1024 need root or cap_net_bind_service on Linux; without either the TFTP
// listener cannot bind and the run ends with the program's own message. That message
// is the same on every platform, so the Linux-only cure is told here, after it.
#include "rights_hint.h"

#include <errno.h>
#include <stdio.h>
#include <unistd.h>

void tty_print_rights_hint(void) {
  char path[512];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) n = snprintf(path, sizeof path, "%s", program_invocation_name);
  else path[n] = '\0';
  fprintf(stderr,
          "%s: not allowed to bind the TFTP port (UDP 69 to 168) as this user: run it as root, "
          "install the fwtools package, or grant the right with: "
          "sudo setcap cap_net_bind_service=ep %s\n",
          program_invocation_short_name, path);
}
