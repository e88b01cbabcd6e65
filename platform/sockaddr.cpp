// make_sockaddr / split_sockaddr, once for both backends: the IPv4 socket address has the
// same layout on Linux and Windows (family in host order at 0, port at 2 and address at
// 4 in network order, zeros after), which each backend's net.cpp checks against the
// system's own sockaddr_in at compile time. Written byte by byte, so no OS header is
// needed here.
#include <string.h>

#include "net.h"

enum { FAMILY_IPV4 = 2, PORT_AT = 2, ADDRESS_AT = 4 };

void make_sockaddr(uint32_t address, uint16_t port, SockAddr* out) {
  memset(out->raw, 0, sizeof out->raw);
  uint16_t family = FAMILY_IPV4;
  memcpy(out->raw, &family, sizeof family);
  out->raw[PORT_AT] = (unsigned char)(port >> 8);
  out->raw[PORT_AT + 1] = (unsigned char)port;
  for (int i = 0; i < 4; i++) out->raw[ADDRESS_AT + i] = (unsigned char)(address >> (24 - 8 * i));
}

void split_sockaddr(const SockAddr* in, uint32_t* address, uint16_t* port) {
  const unsigned char* r = in->raw;
  if (address)
    *address = ((uint32_t)r[ADDRESS_AT] << 24) | ((uint32_t)r[ADDRESS_AT + 1] << 16) |
               ((uint32_t)r[ADDRESS_AT + 2] << 8) | r[ADDRESS_AT + 3];
  if (port) *port = (uint16_t)((r[PORT_AT] << 8) | r[PORT_AT + 1]);
}
