// A stand-in web server for the e2e tests where the device must hang on purpose, which
// the simulated device cannot be told to do before a reflash: it listens on
// --address (default 127.0.0.2) port 80 and, for each connection, reads the request head,
// logs "request N <first line>" and then
//   - for the first --answer requests (default 0) sends a status page with the five
//     labels and closes;
//   - for later ones sends nothing and keeps the connection open until it ends.
// Writes "ready" to its log once it listens. Ends on SIGTERM or after --run-for seconds.
// Test tool only: it binds a 127.0.0.0/8 address and never connects anywhere.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static volatile sig_atomic_t g_stop = 0;
static void on_term(int) { g_stop = 1; }

static const char kPage[] =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n"
    "<html><body><table>"
    "<tr><td>Product Name:</td><td>QOX-5102</td></tr>"
    "<tr><td>MAC Address:</td><td>00:0E:08:1A:2B:3C</td></tr>"
    "<tr><td>Software Version:</td><td>5.2.5(GW001)</td></tr>"
    "<tr><td>Hardware Version:</td><td>1.0.1</td></tr>"
    "<tr><td>Serial Number:</td><td>QX0000123456</td></tr>"
    "</table></body></html>\r\n";

int main(int argc, char** argv) {
  const char* address = "127.0.0.2";
  const char* log_path = nullptr;
  int answer = 0;
  int run_for = 60;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--address")) address = argv[i + 1];
    else if (!strcmp(argv[i], "--log")) log_path = argv[i + 1];
    else if (!strcmp(argv[i], "--answer")) answer = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--run-for")) run_for = atoi(argv[i + 1]);
    else {
      fprintf(stderr, "stub_web_device: unknown flag %s\n", argv[i]);
      return 2;
    }
  }
  sockaddr_in own;
  memset(&own, 0, sizeof own);
  own.sin_family = AF_INET;
  own.sin_port = htons(80);
  own.sin_addr.s_addr = inet_addr(address);
  if ((ntohl(own.sin_addr.s_addr) >> 24) != 127) {
    fprintf(stderr, "stub_web_device: only 127.0.0.0/8 addresses\n");
    return 2;
  }
  FILE* log = log_path ? fopen(log_path, "w") : stderr;
  if (!log) return 2;
  signal(SIGTERM, on_term);
  signal(SIGINT, on_term);

  int listener = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (bind(listener, (sockaddr*)&own, sizeof own) != 0 || listen(listener, 16) != 0) {
    fprintf(log, "bind/listen failed\n");
    return 2;
  }
  fprintf(log, "ready\n");
  fflush(log);

  enum { MAX_HELD = 64 };
  int held[MAX_HELD];
  int held_count = 0;
  int requests = 0;
  time_t end = time(nullptr) + run_for;
  while (!g_stop && time(nullptr) < end) {
    pollfd p = {listener, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    int c = accept(listener, nullptr, nullptr);
    if (c < 0) continue;
    // The head ends with an empty line; a bounded read is enough for the wizard's GETs.
    char head[2048];
    int got = 0;
    for (int tries = 0; tries < 50 && got < (int)sizeof head - 1; tries++) {
      pollfd q = {c, POLLIN, 0};
      if (poll(&q, 1, 100) <= 0) continue;
      int n = (int)recv(c, head + got, sizeof head - 1 - got, 0);
      if (n <= 0) break;
      got += n;
      head[got] = '\0';
      if (strstr(head, "\r\n\r\n")) break;
    }
    head[got] = '\0';
    char* eol = strstr(head, "\r\n");
    if (eol) *eol = '\0';
    requests++;
    fprintf(log, "request %d %s\n", requests, head);
    fflush(log);
    if (requests <= answer) {
      send(c, kPage, sizeof kPage - 1, MSG_NOSIGNAL);
      close(c);
    } else if (held_count < MAX_HELD) {
      held[held_count++] = c;  // silent: the connection stays open, unanswered
    } else {
      close(c);
    }
  }
  for (int i = 0; i < held_count; i++) close(held[i]);
  close(listener);
  fprintf(log, "stopped\n");
  return 0;
}
