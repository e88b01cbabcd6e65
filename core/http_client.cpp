// One HTTP/1.1 GET per connection to the device's web server; the reply ends when the
// device closes the connection.
#include "http_client.h"

#include <stdio.h>
#include <string.h>

#include "app_state.h"
#include "device_info.h"
#include "dialog_support.h"
#include "digest_auth.h"
#include "variant.h"

net_socket http_open(uint32_t local_address, uint16_t local_port, uint32_t device_address,
                     uint16_t device_port) {
  net_socket s = net_tcp_socket();
  if (s == NET_NO_SOCKET) fail_and_exit("Upgrade Failed: Can't open HTTP socket");

  // No address reuse: a port still held from an earlier transaction is skipped.
  SockAddr address;
  uint16_t port = local_port;
  for (int failures = 0;;) {
    make_sockaddr(local_address, port, &address);
    if (net_bind(s, &address) == 0) break;
    if (++failures == HTTP_BIND_TRIES) fail_and_exit("Upgrade Failed: Can't bind HTTP socket");
    port = (uint16_t)(port + 1);
  }

  make_sockaddr(device_address, device_port, &address);
  if (net_connect(s, &address) != 0) {
    if (g_variant->rescue) fail_and_exit("Upgrade Failed: Can't connect to QOX");
    // The next attempt gets a fresh socket; this one is of no further use.
    net_close(s);
    return NET_NO_SOCKET;
  }
  return s;
}

// Appends text at buffer[*length], bounded by capacity (NUL included).
static void append(char* buffer, int capacity, int* length, const char* text) {
  int room = capacity - *length;
  if (room <= 1) return;
  int n = snprintf(buffer + *length, (size_t)room, "%s", text);
  *length += n < room ? n : room - 1;
}

int http_get(uint32_t local_address, uint16_t local_port, uint32_t device_address,
             uint16_t device_port, const char* path, char* buffer, int limit) {
  int attempts = g_variant->http_connect_attempts;
  if (attempts < 1) attempts = 1;
  net_socket s = NET_NO_SOCKET;
  for (int i = 0; i < attempts && s == NET_NO_SOCKET; i++)
    s = http_open(local_address, local_port, device_address, device_port);
  if (s == NET_NO_SOCKET) return 0;

  // The request is composed in the reply buffer (limit + 1 bytes) before the reply
  // overwrites it.
  const int capacity = limit + 1;
  int length = 0;
  append(buffer, capacity, &length, "GET ");
  append(buffer, capacity, &length, path);
  append(buffer, capacity, &length, " HTTP/1.1\r\n");
  append(buffer, capacity, &length, "Host: 192.168.2.110\r\n");
  DigestAuthState* digest = &g_app.digest;
  if (digest->password[0] != '\0') {
    digest->nonce_count++;
    char line[DIGEST_AUTHORIZATION_MAX];
    build_digest_authorization(digest, line, (int)sizeof line);
    append(buffer, capacity, &length, line);
  }
  append(buffer, capacity, &length, "\r\n");

  // One send; a failure shows up as an empty reply.
  net_send(s, buffer, length);
  buffer[0] = '\0';

  int total = 0;
  for (;;) {
    int n = net_recv(s, buffer + total, limit - total);
    if (n <= 0) break;
    total += n;
    buffer[total] = '\0';
  }

  if (http_status(buffer) == 1) {
    net_close(s);
    return -1;
  }
  if (total > 0) update_device_info(buffer, &g_app.device_info);
  net_close(s);
  return total;
}

int http_status(const char* text) {
  if (strncmp(text, "HTTP/1.1", 8) != 0) return -1;
  if (text[8] == '\0') return -2;
  // The separator is stepped over whatever it is, then any blanks and tabs.
  const char* p = text + 9;
  while (*p == ' ' || *p == '\t') p++;
  if (*p == '\0') return -2;
  if (strncmp(p, "200", 3) == 0) return 0;
  if (strncmp(p, "401", 3) != 0) return 2;
  const char* header = strstr(p, "WWW-Authenticate:");
  if (header && parse_digest_challenge(header, &g_app.digest) == 0) return 1;
  return 2;
}
