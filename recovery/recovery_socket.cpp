// The recovery socket's set-up, shared by fwrescue and fwfleet: no run state, no dialogs;
// each caller turns a failure into its own message.
#include "recovery.h"

RecoveryOpenResult recovery_open_socket(uint32_t local_address, net_socket* out, int* error) {
  *error = 0;
  net_socket s = net_udp_socket();
  if (s == NET_NO_SOCKET) {
    *error = net_last_error();
    return RECOVERY_NO_SOCKET;
  }
  RecoveryOpenResult failed = RECOVERY_OPENED;
  SockAddr local;
  make_sockaddr(net_group_bind_address(local_address), RECOVERY_LOCAL_PORT, &local);
  if (net_set_nonblocking(s) != 0) {
    failed = RECOVERY_NO_NONBLOCKING;
  } else if (net_bind(s, &local) != 0) {
    failed = RECOVERY_NO_BIND;
  } else if (net_join_group(s, net_parse_dotted(RECOVERY_GROUP), local_address) != 0) {
    failed = RECOVERY_NO_GROUP;
  }
  if (failed != RECOVERY_OPENED) {
    *error = net_last_error();  // read before the close can change it
    net_close(s);               // a failed set-up leaves no socket behind
    return failed;
  }
  // Where the platform had to bind the wildcard address, the requests must still leave
  // from the chosen interface's address: the device answers whoever asked. A failure here
  // leaves the system's choice, which is what the plain bind would have given anyway.
  net_group_source(s, local_address);
  *out = s;
  return RECOVERY_OPENED;
}
