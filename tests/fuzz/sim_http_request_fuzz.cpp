// qoxsim's reading of a request head, in the order its web server applies it: a head
// without its empty line is refused first; then the strict form check, the request line,
// and for the upgrade command its target. Input: the bytes received (at most 16 KiB and
// the last read's 4 KiB, as the server collects them).
#include "sim/sim_http_request.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384 + 4096) return 0;
  std::string head(reinterpret_cast<const char*>(data), size);
  if (head.find("\r\n\r\n") == std::string::npos) return 0;

  std::string problem = strict_form_problem(head);
  std::string first, method, target;
  bool split = split_request_line(head, &first, &method, &target);
  FUZZ_CHECK(first == head.substr(0, head.find("\r\n")));
  if (problem.empty()) {
    // What passes the strict check is exactly the programs' form.
    FUZZ_CHECK(split && method == "GET");
    FUZZ_CHECK(!target.empty() && target.find(' ') == std::string::npos);
    FUZZ_CHECK(first == "GET " + target + " HTTP/1.1");
  }
  if (!split) return 0;
  FUZZ_CHECK(method.find(' ') == std::string::npos);
  FUZZ_CHECK(first.compare(0, method.size() + 1, method + " ") == 0);

  Upgrade upgrade;
  if (method == "GET" && target.compare(0, 15, "/admin/upgrade?") == 0 &&
      parse_upgrade(target, &upgrade)) {
    FUZZ_CHECK(upgrade.port > 0 && upgrade.port < 65536);
    FUZZ_CHECK(upgrade.name.size() > 1 && upgrade.name[0] == '/');
    FUZZ_CHECK(target.size() > upgrade.name.size() &&
               target.compare(target.size() - upgrade.name.size(), std::string::npos,
                              upgrade.name) == 0);
  }
  return 0;
}
