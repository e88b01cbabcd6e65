// The TFTP server alone, as the benchmark runs it beside the references: the core's
// state machine and socket loop serving one file once, with no dialogs around it.
//   tftp_serve IMAGE NAME
// Binds 127.0.0.1 port 69 upwards, serves one transfer of IMAGE under NAME, exits 0 when
// every block was acknowledged.
#include <stdio.h>

#include <vector>

#include "core/tftp_socket.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: tftp_serve IMAGE NAME\n");
    return 2;
  }
  std::vector<unsigned char> image;
  FILE* f = fopen(argv[1], "rb");
  if (f == nullptr) {
    perror(argv[1]);
    return 2;
  }
  unsigned char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) image.insert(image.end(), chunk, chunk + n);
  fclose(f);

  net_socket socket;
  uint16_t port;
  if (tftp_open_socket(0x7F000001, 0, &socket, &port) != TFTP_OPENED) {
    fprintf(stderr, "tftp_serve: no port\n");
    return 1;
  }
  static TftpServer server;
  TftpServerConfig config = {argv[2], image.data(), (uint32_t)image.size(), 0, 30};
  tftp_server_init(&server, &config);
  if (tftp_run(&server, socket, nullptr) != TFTP_RUN_REQUEST) return 1;
  TftpRunResult result = tftp_run(&server, socket, nullptr);
  net_close(socket);
  return result == TFTP_RUN_DONE ? 0 : 1;
}
