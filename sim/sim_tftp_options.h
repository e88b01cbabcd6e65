// The option list of an OACK as the device's TFTP client reads it, apart from the
// socket: the bytes after the opcode are pairs "name NUL value NUL ...".
#pragma once
#include <string>
#include <vector>

struct TftpOption {
  std::string name;  // in lower case
  std::string value;
};

struct TftpOptionList {
  std::vector<TftpOption> options;  // in the order they came
  bool complete = true;             // false: bytes left over that end no pair
};

TftpOptionList read_oack_options(const std::string& bytes);
