/*
 * Pure string checks on a request head. It splits the request line, tests the strict form the
 * programs send, and takes apart the TFTP URL of the upgrade command.
 */
#include "sim_http_request.h"

#include "sim_options.h"

bool split_request_line(const std::string& head, std::string* first, std::string* method,
                        std::string* target) {
  size_t e1 = head.find("\r\n");
  *first = head.substr(0, e1);
  size_t s1 = first->find(' ');
  // Splitting at the last blank leaves the version after it, so "GET /a b HTTP/1.1" gives target
  // "/a b". With only one blank, s2 equals s1.
  size_t s2 = first->rfind(' ');
  if (s1 == std::string::npos || s2 == s1) return false;
  *method = first->substr(0, s1);
  *target = first->substr(s1 + 1, s2 - s1 - 1);
  return true;
}

std::string strict_form_problem(const std::string& head) {
  size_t e1 = head.find("\r\n");
  std::string first = head.substr(0, e1);
  // Fourteen characters is "GET " plus " HTTP/1.1" plus at least one path character.
  if (first.compare(0, 4, "GET ") != 0 || first.size() < 14 || first.compare(first.size() - 9, 9, " HTTP/1.1") != 0)
    return "request line is not GET <path> HTTP/1.1";
  std::string path = first.substr(4, first.size() - 13);
  if (path.empty() || path.find(' ') != std::string::npos) return "bad path";
  size_t p = e1 + 2;
  const std::string host = "Host: 192.168.2.110\r\n", auth = "Authorization: Digest ";
  if (head.compare(p, host.size(), host) != 0) return "second line is not Host: 192.168.2.110";
  p += host.size();
  // An Authorization line is skipped whole, whatever parameters it carries.
  if (head.compare(p, auth.size(), auth) == 0) p = head.find("\r\n", p) + 2;
  // What remains must be exactly the empty line. The compare runs to the end of head, so any extra
  // byte fails it.
  if (head.compare(p, std::string::npos, "\r\n") != 0) return "other header lines or bytes after the head";
  return "";
}

bool parse_upgrade(const std::string& target, Upgrade* u) {
  const std::string prefix = "/admin/upgrade?tftp://";
  if (target.compare(0, prefix.size(), prefix) != 0) return false;
  std::string rest = target.substr(prefix.size());
  size_t colon = rest.find(':');
  if (colon == std::string::npos) return false;
  if (!parse_ipv4(rest.substr(0, colon), &u->addr)) return false;
  size_t slash = rest.find('/', colon);
  if (slash == std::string::npos || slash == colon + 1) return false;
  std::string port = rest.substr(colon + 1, slash - colon - 1);
  // At most five digits keeps stoul far from overflow; the range 1..65535 is checked on return.
  if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
  u->port = static_cast<unsigned>(std::stoul(port));
  u->name = rest.substr(slash);
  return u->port > 0 && u->port < 65536 && u->name.size() > 1;
}
