// One HTTP/1.1 GET per connection to the device's web server; the reply ends when the
// device closes the connection.
#include "http_client.h"

#include <stdio.h>
#include <string.h>

enum HttpOpenResult {
  HTTP_OPENED,
  HTTP_NO_SOCKET,      // the socket could not be created
  HTTP_NO_LOCAL_PORT,  // 101 binds failed
  HTTP_NOT_CONNECTED   // refused or timed out (the platform's own connect time-out)
};

// A connected TCP socket in *out when HTTP_OPENED; otherwise nothing stays open.
static HttpOpenResult http_open(const HttpEndpoints* endpoints, net_socket* out) {
  net_socket s = net_tcp_socket();
  if (s == NET_NO_SOCKET) return HTTP_NO_SOCKET;

  // No address reuse: a port still held from an earlier transaction is skipped.
  SockAddr address;
  uint16_t port = endpoints->local_port;
  for (int failures = 0;;) {
    make_sockaddr(endpoints->local_address, port, &address);
    if (net_bind(s, &address) == 0) break;
    if (++failures == HTTP_BIND_TRIES) {
      net_close(s);
      return HTTP_NO_LOCAL_PORT;
    }
    port = (uint16_t)(port + 1);
  }

  make_sockaddr(endpoints->device_address, endpoints->device_port, &address);
  if (net_connect(s, &address) != 0) {
    // The next attempt gets a fresh socket; this one is of no further use.
    net_close(s);
    return HTTP_NOT_CONNECTED;
  }
  *out = s;
  return HTTP_OPENED;
}

// Appends text at buffer[*length], bounded by capacity (NUL included).
static void append(char* buffer, int capacity, int* length, const char* text) {
  int room = capacity - *length;
  if (room <= 1) return;
  int n = snprintf(buffer + *length, (size_t)room, "%s", text);
  *length += n < room ? n : room - 1;
}

static int compose_request(HttpTransaction* t) {
  // The request is composed in the reply buffer (limit + 1 bytes) before the reply
  // overwrites it.
  const int capacity = t->limit + 1;
  int length = 0;
  append(t->buffer, capacity, &length, "GET ");
  append(t->buffer, capacity, &length, t->path);
  append(t->buffer, capacity, &length, " HTTP/1.1\r\n");
  append(t->buffer, capacity, &length, "Host: 192.168.2.110\r\n");
  DigestAuthState* digest = t->digest;
  if (digest != nullptr && digest->password[0] != '\0') {
    digest->nonce_count++;
    char line[DIGEST_AUTHORIZATION_MAX];
    build_digest_authorization(digest, line, (int)sizeof line);
    append(t->buffer, capacity, &length, line);
  }
  append(t->buffer, capacity, &length, "\r\n");
  return length;
}

static HttpResult open_failure(HttpOpenResult opened) {
  switch (opened) {
    case HTTP_NO_SOCKET: return HTTP_CANNOT_OPEN_SOCKET;
    case HTTP_NO_LOCAL_PORT: return HTTP_CANNOT_BIND;
    default: return HTTP_CANNOT_CONNECT;
  }
}

HttpResult http_get(HttpTransaction* t) {
  t->length = 0;
  int attempts = t->connect_attempts < 1 ? 1 : t->connect_attempts;
  net_socket s = NET_NO_SOCKET;
  HttpOpenResult opened = HTTP_NOT_CONNECTED;
  // Only a refused or timed-out connection is worth another attempt; a socket or port
  // shortage is the PC's, and trying again would not mend it.
  for (int i = 0; i < attempts && opened == HTTP_NOT_CONNECTED; i++)
    opened = http_open(&t->endpoints, &s);
  if (opened != HTTP_OPENED) return open_failure(opened);

  // One send; a failure shows up as an empty reply.
  net_send(s, t->buffer, compose_request(t));
  t->buffer[0] = '\0';

  int total = 0;
  for (;;) {
    int n = net_recv(s, t->buffer + total, t->limit - total);
    if (n <= 0) break;
    total += n;
    t->buffer[total] = '\0';
  }
  net_close(s);
  t->length = total;

  DigestChallenge challenge;
  if (http_status(t->buffer, &challenge) == HTTP_STATUS_CHALLENGE) {
    if (t->digest != nullptr) accept_digest_challenge(&challenge, t->digest);
    return HTTP_CREDENTIALS_NEEDED;
  }
  if (total == 0) return HTTP_NO_RESPONSE;
  if (t->device_info != nullptr) update_device_info(t->buffer, t->device_info);
  return HTTP_ANSWERED;
}

HttpStatusClass http_status(const char* text, DigestChallenge* challenge) {
  if (strncmp(text, "HTTP/1.1", 8) != 0) return HTTP_NOT_HTTP11;
  if (text[8] == '\0') return HTTP_NO_STATUS;
  // The separator is stepped over whatever it is, then any blanks and tabs.
  const char* p = text + 9;
  while (*p == ' ' || *p == '\t') p++;
  if (*p == '\0') return HTTP_NO_STATUS;
  if (strncmp(p, "200", 3) == 0) return HTTP_STATUS_OK;
  if (strncmp(p, "401", 3) != 0) return HTTP_STATUS_OTHER;
  const char* header = strstr(p, "WWW-Authenticate:");
  DigestChallenge scratch;
  DigestChallenge* read = challenge != nullptr ? challenge : &scratch;
  if (header && read_digest_challenge(header, read) == DIGEST_CHALLENGE_READ)
    return HTTP_STATUS_CHALLENGE;
  return HTTP_STATUS_OTHER;
}
