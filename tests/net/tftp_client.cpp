/*
 * Implements the scripted TFTP test client and the tftp_probe runner declared in tftp_client.h.
 * Packets are built as big-endian byte strings and sent by Client, which logs each send and
 * receipt with milliseconds since its construction; download_after_oack drives a lock-step read
 * through one Client. Probe spawns the executable named by TFTP_PROBE with stderr going to a
 * transcript file, and every other Probe query rereads that file, so it sees only what the child
 * has written so far. The file helpers and pattern_image supply the images and the scratch
 * directory these runs use.
 */
#include "tftp_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

// Passed to posix_spawn so the probe inherits this process's environment unchanged.
extern char** environ;

namespace tftptest {

const uint32_t kPc = 0x7F000001;
const uint32_t kDevice = 0x7F000002;
const uint32_t kGroup = 0xEA04080A;

namespace {

sockaddr_in make(uint32_t address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(address);
  a.sin_port = htons(port);
  return a;
}

// Low 16 bits, high byte first: 513 becomes 0x02 0x01.
std::string be16(int v) {
  std::string s(2, '\0');
  s[0] = (char)((v >> 8) & 0xff);
  s[1] = (char)(v & 0xff);
  return s;
}

}  // namespace

// Big-endian opcode from the first two bytes, or -1 for a datagram shorter than that.
int Packet::opcode() const {
  return bytes.size() < 2 ? -1 : (bytes[0] << 8 | bytes[1]);
}

// Only DATA (3) and ACK (4) carry a block number; every other opcode, or a header under four
// bytes, gives -1.
int Packet::block() const {
  if (bytes.size() < 4 || (opcode() != 3 && opcode() != 4)) return -1;
  return bytes[2] << 8 | bytes[3];
}

std::string Packet::payload() const {
  return bytes.size() < 4 ? std::string() : std::string(bytes.begin() + 4, bytes.end());
}

// The host-order address is printed octet by octet: 0x7F000002 shows as 127.0.0.2.
std::string Packet::describe() const {
  char head[96];
  snprintf(head, sizeof head, "%9.3f ms from %u.%u.%u.%u:%u ", ms, from_address >> 24,
           (from_address >> 16) & 255, (from_address >> 8) & 255, from_address & 255,
           from_port);
  return head + kind();
}

// The empty s only turns the first literal into a std::string so the + chain concatenates.
std::string Packet::kind() const {
  std::string s;
  switch (opcode()) {
    case 3: return s + "DATA " + std::to_string(block()) + " (" + std::to_string(bytes.size() - 4) + " bytes)";
    case 4: return s + "ACK " + std::to_string(block());
    case 6: {
      // OACK options are NUL-separated, so they are shown with '|' instead, e.g.
      // "tsize|10|timeout|5|".
      std::string o(bytes.begin() + 2, bytes.end());
      for (char& c : o) if (c == '\0') c = '|';
      return s + "OACK " + o;
    }
    default: return s + "opcode " + std::to_string(opcode()) + ", " + std::to_string(bytes.size()) + " bytes";
  }
}

// Each option is one NUL-terminated string, so a name/value pair is passed as two entries, e.g.
// {"tsize", "0"}.
std::string rrq(const std::string& name, const std::vector<std::string>& options) {
  std::string s = be16(1) + name + std::string(1, '\0') + "octet" + std::string(1, '\0');
  for (const std::string& o : options) s += o + std::string(1, '\0');
  return s;
}

std::string ack(int block) { return be16(4) + be16(block); }

std::string error_packet(int code, const std::string& text) {
  return be16(5) + be16(code) + text + std::string(1, '\0');
}

// For size 10: opcode 6, then "tsize", "10", "timeout", "5", each followed by a NUL.
std::string expected_oack(uint32_t size) {
  return be16(6) + "tsize" + std::string(1, '\0') + std::to_string(size) +
         std::string(1, '\0') + "timeout" + std::string(1, '\0') + "5" + std::string(1, '\0');
}

// Setup failures are recorded with ADD_FAILURE and construction carries on, so the test fails but
// does not stop here.
Client::Client(uint32_t address, uint16_t port, uint32_t group, bool reuse)
    : start_(std::chrono::steady_clock::now()) {
  fd_ = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd_ < 0) ADD_FAILURE() << "socket: " << strerror(errno);
  int on = 1;
  if (reuse) setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // A 4 MiB receive buffer holds bursts that arrive while the test is not reading; the kernel may
  // cap it lower.
  int big = 4 << 20;
  setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
  // With a group, binding the wildcard address lets datagrams sent to the group's address reach
  // this socket.
  sockaddr_in local = make(group != 0 ? 0 : address, port);
  if (bind(fd_, (sockaddr*)&local, sizeof local) != 0)
    ADD_FAILURE() << "bind " << port << ": " << strerror(errno);
  if (group != 0) {
    ip_mreq m{};
    m.imr_multiaddr.s_addr = htonl(group);
    m.imr_interface.s_addr = htonl(kPc);
    if (setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) != 0)
      ADD_FAILURE() << "join: " << strerror(errno);
  }
}

Client::~Client() {
  if (fd_ >= 0) close(fd_);
}

// Reads the bound port back, which is how a caller learns the port chosen when 0 was given.
uint16_t Client::port() const {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  getsockname(fd_, (sockaddr*)&a, &n);
  return ntohs(a.sin_port);
}

double Client::now_ms() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
      .count();
}

void Client::note(const std::string& line) {
  char t[32];
  snprintf(t, sizeof t, "%9.3f ms ", now_ms());
  log_.push_back(t + line);
}

void Client::send(const std::string& datagram, uint32_t address, uint16_t port) {
  sockaddr_in to = make(address, port);
  sendto(fd_, datagram.data(), datagram.size(), 0, (sockaddr*)&to, sizeof to);
  Packet p;
  p.bytes.assign(datagram.begin(), datagram.end());
  char to_text[40];
  snprintf(to_text, sizeof to_text, " to port %u", port);
  note("sent " + p.kind() + to_text);
}

// The remaining time is recomputed on each pass; the extra 1 ms keeps a sub-millisecond remainder
// from turning into a zero-timeout poll.
bool Client::receive(Packet* out, double seconds) {
  double deadline = now_ms() + seconds * 1000;
  for (;;) {
    double left = deadline - now_ms();
    if (left < 0) left = 0;
    pollfd p = {fd_, POLLIN, 0};
    int r = poll(&p, 1, (int)left + 1);
    if (r > 0) {
      unsigned char buffer[2048];
      sockaddr_in from{};
      socklen_t n = sizeof from;
      // Datagrams longer than 2048 bytes are truncated to the buffer.
      ssize_t got = recvfrom(fd_, buffer, sizeof buffer, 0, (sockaddr*)&from, &n);
      if (got < 0) continue;
      out->ms = now_ms();
      out->bytes.assign(buffer, buffer + got);
      out->from_address = ntohl(from.sin_addr.s_addr);
      out->from_port = ntohs(from.sin_port);
      log_.push_back("recv " + out->describe());
      return true;
    }
    if (now_ms() >= deadline) {
      note("nothing within " + std::to_string(seconds) + " s");
      return false;
    }
  }
}

// ACK 0 answers the OACK; blocks must then arrive exactly in order from 1, and anything else fails
// at once.
bool download_after_oack(Client* client, uint32_t server, uint16_t port, std::string* file,
                         double seconds_per_packet) {
  client->send(ack(0), server, port);
  for (int expect = 1; expect <= 65535; ++expect) {
    Packet p;
    if (!client->receive(&p, seconds_per_packet)) {
      ADD_FAILURE() << "no DATA " << expect;
      return false;
    }
    if (p.opcode() != 3 || p.block() != expect) {
      ADD_FAILURE() << "expected DATA " << expect << ", got " << p.describe();
      return false;
    }
    *file += p.payload();
    client->send(ack(expect), server, port);
    // A DATA under 516 bytes (4 header plus 512) ends the file: 1000 bytes arrive as 516 then 492.
    // A size that is a multiple of 512 ends on an empty block.
    if (p.bytes.size() < 516) return true;
  }
  // Reached only after block 65535; block numbers are not wrapped.
  return false;
}

Probe::Probe(const std::string& dir, const std::string& script,
             const std::vector<std::string>& args) {
  // The counter gives each Probe in this process its own script and transcript names under dir.
  static int serial = 0;
  std::string base = dir + "/probe" + std::to_string(++serial);
  std::string script_path = base + ".script";
  transcript_path_ = base + ".transcript";
  write_file(script_path, script);
  // Created empty beforehand because the spawn action below opens it without O_CREAT.
  write_file(transcript_path_, "");

  const char* exe = getenv("TFTP_PROBE");
  if (exe == nullptr) {
    ADD_FAILURE() << "TFTP_PROBE is not set";
    return;
  }
  std::vector<std::string> argv_s = {exe, script_path};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // posix_spawn wants mutable char*, so argv points into argv_s, which must outlive the call.
  for (std::string& a : argv_s) argv.push_back(&a[0]);
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, transcript_path_.c_str(), O_WRONLY | O_TRUNC, 0);
  // The child's stderr is the transcript; its stdout is discarded.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (posix_spawn(&pid_, exe, &actions, nullptr, argv.data(), environ) != 0) {
    ADD_FAILURE() << "cannot start " << exe;
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

Probe::~Probe() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::string Probe::transcript() const { return read_file(transcript_path_); }

// Rereads the whole transcript every 5 ms, with one last check after the deadline.
bool Probe::wait_for(const std::string& text, double seconds) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (transcript().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return transcript().find(text) != std::string::npos;
}

// The mark matches the "probe" caption followed by the "port N" message; atoi reads the digits
// after it.
uint16_t Probe::port(double seconds) const {
  const std::string mark = "\"probe\" \"port ";
  if (!wait_for(mark, seconds)) return 0;
  std::string t = transcript();
  return (uint16_t)atoi(t.c_str() + t.find(mark) + mark.size());
}

// A run ended by a signal gives 128 plus the signal number; on timeout the child is killed and
// reaped, and pid_ is reset so the destructor does not act again.
int Probe::wait_exit(double seconds) {
  if (pid_ <= 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int Probe::count(const std::string& text) const {
  std::string t = transcript();
  int n = 0;
  // Searching resumes one byte after each hit, so overlaps count: "aa" in "aaa" gives 2.
  for (size_t at = t.find(text); at != std::string::npos; at = t.find(text, at + 1)) ++n;
  return n;
}

std::string Probe::last_upload_title() const {
  std::string t = transcript();
  const std::string mark = "title 110 \"";
  // Takes the last such line, up to the next double quote.
  size_t at = t.rfind(mark);
  if (at == std::string::npos) return "";
  at += mark.size();
  return t.substr(at, t.find('"', at) - at);
}

// mkdtemp fills in the XXXXXX; on failure /tmp itself is used.
std::string temp_dir() {
  char tmpl[] = "/tmp/tftp-test-XXXXXX";
  const char* d = mkdtemp(tmpl);
  return d != nullptr ? d : "/tmp";
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One linear congruential step per byte keeps bits 16 to 23 of the state, so the same size and
// seed always give the same bytes.
std::string pattern_image(size_t size, unsigned seed) {
  std::string s(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = (char)(x >> 16);
  }
  return s;
}

}  // namespace tftptest
