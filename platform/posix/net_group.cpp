// Where a socket that joins a multicast group is bound on Linux.
#include "../net.h"

// A socket bound to a unicast address never sees datagrams sent to the group here, even
// after joining it on that interface; the wildcard address hears both the group and
// unicast replies. The interface choice is kept by the join itself.
uint32_t net_group_bind_address(uint32_t local_address) {
  (void)local_address;
  return 0;
}
