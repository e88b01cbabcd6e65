// Where a group-joining socket is bound on Linux, and where its group traffic comes from.
#include "../net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>

// A socket bound to a unicast address never sees datagrams sent to the group here, even
// after joining it on that interface; the wildcard address hears both the group and
// unicast replies. The interface choice is kept by the join itself.
uint32_t net_group_bind_address(uint32_t local_address) {
  (void)local_address;
  return 0;
}

// The wildcard bind loses what a unicast bind gives for free: the source address of what
// we send to the group. Naming the interface by its address puts that address back.
int net_group_source(net_socket s, uint32_t local_address) {
  if (local_address == 0) return 0;
  in_addr a;
  memset(&a, 0, sizeof a);
  a.s_addr = htonl(local_address);
  return setsockopt((int)s, IPPROTO_IP, IP_MULTICAST_IF, &a, sizeof a) == 0 ? 0 : -1;
}
