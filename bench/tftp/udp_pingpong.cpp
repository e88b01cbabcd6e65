// The loopback floor for a lock-step TFTP transfer: the median round trip of a 516-byte
// datagram (a full DATA block) answered by a 4-byte one (its ACK), between two threads of
// one process on 127.0.0.1. Prints the median in microseconds.
//   udp_pingpong [ROUNDS]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

static int bound_socket(sockaddr_in* where) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || bind(fd, (sockaddr*)&a, sizeof a) != 0) {
    perror("bind");
    exit(1);
  }
  socklen_t n = sizeof *where;
  getsockname(fd, (sockaddr*)where, &n);
  return fd;
}

int main(int argc, char** argv) {
  int rounds = argc > 1 ? atoi(argv[1]) : 5000;
  if (rounds < 10 || rounds > 1000000) rounds = 5000;
  const int warmup = rounds / 10;
  sockaddr_in server_addr, client_addr;
  int server = bound_socket(&server_addr);
  int client = bound_socket(&client_addr);

  std::thread echo([&] {
    unsigned char buffer[1024];
    for (int i = 0; i < warmup + rounds; ++i) {
      sockaddr_in from{};
      socklen_t n = sizeof from;
      if (recvfrom(server, buffer, sizeof buffer, 0, (sockaddr*)&from, &n) < 0) break;
      sendto(server, buffer, 4, 0, (sockaddr*)&from, n);
    }
  });

  unsigned char block[516] = {0, 3};
  unsigned char reply[64];
  std::vector<double> us;
  us.reserve(rounds);
  for (int i = 0; i < warmup + rounds; ++i) {
    auto start = std::chrono::steady_clock::now();
    sendto(client, block, sizeof block, 0, (sockaddr*)&server_addr, sizeof server_addr);
    if (recv(client, reply, sizeof reply, 0) < 0) break;
    auto end = std::chrono::steady_clock::now();
    if (i >= warmup) us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  echo.join();
  std::sort(us.begin(), us.end());
  printf("%.2f\n", us.empty() ? 0.0 : us[us.size() / 2]);
  return 0;
}
