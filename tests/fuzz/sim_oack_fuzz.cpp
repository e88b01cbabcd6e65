// qoxsim's TFTP client reading the option list of an OACK (the bytes after the opcode),
// then the tsize value as it takes it. Input: those bytes.
#include <cstdlib>
#include <string>

#include "sim/sim_tftp_options.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  TftpOptionList list = read_oack_options(bytes);
  // The pairs laid end to end give back the input (names in lower case), all of it when
  // the list is complete.
  std::string again;
  for (const TftpOption& option : list.options) {
    FUZZ_CHECK(option.name.find('\0') == std::string::npos);
    FUZZ_CHECK(option.value.find('\0') == std::string::npos);
    for (char c : option.name) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
    again += option.name + '\0' + option.value + '\0';
    if (option.name == "tsize") (void)std::atoll(option.value.c_str());
  }
  FUZZ_CHECK(again.size() <= bytes.size());
  FUZZ_CHECK(list.complete == (again.size() == bytes.size()));
  for (size_t i = 0; i < again.size(); i++) {
    char c = bytes[i];
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    // Values keep their case; only names are lowered, so compare either form.
    FUZZ_CHECK(again[i] == bytes[i] || again[i] == c);
  }
  return 0;
}
