// Reading a request head as the simulated web server receives it (everything up to and
// including the empty line, perhaps with bytes after it), apart from the socket.
#pragma once
#include <cstdint>
#include <string>

// The request line split at its first and last blank: false (and `first` still set, for
// the message) when it has fewer than two blanks.
bool split_request_line(const std::string& head, std::string* first, std::string* method,
                        std::string* target);
// Checks the exact form the programs send: "GET <path> HTTP/1.1", the Host line, at most
// an Authorization line, the empty line and nothing after it. "" when it fits, else why.
std::string strict_form_problem(const std::string& head);

// The upgrade command's target "/admin/upgrade?tftp://A.B.C.D:PORT/NAME".
struct Upgrade {
  uint32_t addr = 0;  // host order
  unsigned port = 0;
  std::string name;   // with its leading '/'
};
bool parse_upgrade(const std::string& target, Upgrade* u);
