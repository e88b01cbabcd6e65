// A scripted TFTP client for tests: sends exact datagrams from a socket of its own and
// logs everything it receives with the time since it started, so a failing test shows
// what crossed the wire. Also a runner for tftp_probe (the real server behind the
// scripted front end) that reads its transcript.
#pragma once
#include <netinet/in.h>
#include <stdint.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace tftptest {

struct Packet {
  double ms = 0;  // arrival, since the client started
  std::vector<unsigned char> bytes;
  uint32_t from_address = 0;
  uint16_t from_port = 0;

  int opcode() const;
  int block() const;  // DATA/ACK block number, -1 otherwise
  std::string payload() const;  // DATA bytes after the header
  std::string kind() const;      // "DATA 3 (512 bytes)", "OACK tsize|10|..."
  std::string describe() const;  // time, source and kind
};

std::string rrq(const std::string& name, const std::vector<std::string>& options = {});
std::string ack(int block);
std::string error_packet(int code, const std::string& text);
// The OACK the server must send for an image of `size` bytes.
std::string expected_oack(uint32_t size);

class Client {
 public:
  // Bound to address:port (port 0: any). group != 0: bound to the wildcard address
  // instead and joined to the group (a device listening in recovery mode).
  Client(uint32_t address, uint16_t port = 0, uint32_t group = 0, bool reuse = false);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  uint16_t port() const;
  void send(const std::string& datagram, uint32_t address, uint16_t port);
  // Next datagram within `seconds`; false when none came.
  bool receive(Packet* out, double seconds);
  double now_ms() const;
  const std::vector<std::string>& log() const { return log_; }
  void note(const std::string& line);

 private:
  int fd_ = -1;
  std::chrono::steady_clock::time_point start_;
  std::vector<std::string> log_;
};

// Lock-step download after the OACK has been received: ACK 0, then every DATA block in
// order until a short one. Returns the file, or fails the current test.
bool download_after_oack(Client* client, uint32_t server, uint16_t port, std::string* file,
                         double seconds_per_packet = 10);

class Probe {
 public:
  // Writes the script, starts tftp_probe SCRIPT args... with stderr to a transcript file.
  Probe(const std::string& dir, const std::string& script, const std::vector<std::string>& args);
  ~Probe();  // kills the probe (by its pid) if it still runs
  std::string transcript() const;
  // Waits (bounded) until the transcript has a line containing `text`.
  bool wait_for(const std::string& text, double seconds) const;
  // The port from the probe's "port N" line; 0 when it never came.
  uint16_t port(double seconds = 20) const;
  // Waits (bounded) for the exit; returns the exit code, or -1 (then it was killed).
  int wait_exit(double seconds);
  int count(const std::string& text) const;
  // The text of the last `title 110 "..."` line, or "".
  std::string last_upload_title() const;

 private:
  std::string transcript_path_;
  pid_t pid_ = -1;
};

std::string temp_dir();
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
std::string pattern_image(size_t size, unsigned seed = 1);

extern const uint32_t kPc;      // 127.0.0.1
extern const uint32_t kDevice;  // 127.0.0.2
extern const uint32_t kGroup;   // 234.4.8.10

}  // namespace tftptest
