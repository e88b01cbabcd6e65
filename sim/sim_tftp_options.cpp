/*
 * Splits an OACK's option bytes into name and value pairs at each NUL and lowercases the names. A
 * trailing piece that lacks either NUL stops the parsing and marks the list incomplete.
 */
#include "sim_tftp_options.h"

#include <cctype>

TftpOptionList read_oack_options(const std::string& opts) {
  TftpOptionList list;
  size_t q = 0;
  while (q < opts.size()) {
    size_t e1 = opts.find('\0', q);
    if (e1 == std::string::npos) break;
    size_t e2 = opts.find('\0', e1 + 1);
    if (e2 == std::string::npos) break;
    TftpOption option;
    option.name = opts.substr(q, e1 - q);
    option.value = opts.substr(e1 + 1, e2 - e1 - 1);
    for (auto& ch : option.name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    list.options.push_back(option);
    q = e2 + 1;
  }
  list.complete = q == opts.size();
  return list;
}
