/*
 * Runs the simulated device's HTTP side on one thread. web_serve loops until the device stops,
 * rereads the web state from Device on each pass, and opens or closes the listening socket to
 * match it. Each accepted loopback connection is handled to the end and closed before the next
 * accept, so a slow or held request delays every later one. In the normal state, handle reads and
 * checks the request head, applies Digest to /admin/ targets, and then either serves the status
 * page or turns an upgrade command into a FetchRequest for Device::start_fetch.
 */
#include "sim_web.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "sim_http_request.h"
#include "sim_log.h"
#include "sim_net.h"

namespace {
// Binds to the configured address and http_port and stores the descriptor in dev.listen_fd;
// web_serve treats a negative listen_fd as having no listener. SO_REUSEADDR allows a rebind right
// after a close, even while old connections linger.
bool open_listener(Device& dev) {
  const SimOptions& o = dev.opt();
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  uint32_t a = 0;
  parse_ipv4(o.address, &a);
  sockaddr_in sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(o.http_port));
  sa.sin_addr.s_addr = htonl(a);
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 16) != 0) {
    Ev("web_error").s("what", std::string("bind/listen: ") + std::strerror(errno)).emit();
    close(fd);
    return false;
  }
  dev.listen_fd = fd;
  Ev("web_listening").s("address", o.address).i("port", o.http_port).emit();
  return true;
}

// Calls after the first do nothing because listen_fd is reset to -1; web_serve calls this on every
// pass while the state is closed.
void close_listener(Device& dev) {
  if (dev.listen_fd < 0) return;
  close(dev.listen_fd);
  dev.listen_fd = -1;
  Ev("web_closed").emit();
}

// Writes all of data with non-blocking sends and retries after EAGAIN, EWOULDBLOCK or EINTR until
// 5 s have passed. Returns true only if every byte went out. MSG_NOSIGNAL turns a vanished peer
// into an error return instead of a SIGPIPE.
bool send_all(int fd, const std::string& data) {
  size_t off = 0;
  double end = sim_now_ms() + 5000;
  while (off < data.size() && sim_now_ms() < end) {
    ssize_t n = send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) { off += static_cast<size_t>(n); continue; }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    wait_readable(-1, 10);
  }
  return off == data.size();
}

// extra_headers goes in before the blank line, so each header in it must end with CRLF; an empty
// string adds nothing. Content-Length counts the body bytes, e.g. a 10-byte body gives
// "Content-Length: 10".
std::string reply(int code, const char* text, const std::string& extra_headers, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(code) + " " + text + "\r\nServer: QOX-httpd\r\nContent-Type: text/html\r\n" +
         "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" + extra_headers + "\r\n" + body;
}

std::string simple_page(const std::string& title) {
  return "<html><head><title>" + title + "</title></head><body><h1>" + title + "</h1></body></html>\r\n";
}

// Returns the file's bytes unchanged in binary mode; they become the body of /admin/advanced when
// page_file is set.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void handle(Device& dev, int fd, const std::string& peer) {
  const SimOptions& o = dev.opt();
  // Read the head: up to the empty line, 16 KiB and 5 s at most.
  std::string head;
  // The loop stops at the blank line, at 16384 bytes or more, at the 5 s deadline, or on device
  // stop. One recv adds up to 4096 bytes, so a head at 16383 bytes can grow to 20479.
  double end = sim_now_ms() + 5000;
  char buf[4096];
  bool closed = false;
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384 && sim_now_ms() < end && !dev.stop()) {
    if (!wait_readable(fd, 100)) continue;
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) head.append(buf, static_cast<size_t>(n));
    else if (n == 0 || (errno != EAGAIN && errno != EINTR)) { closed = true; break; }
  }
  // The head is logged before any check, so even a truncated or malformed head appears in the log
  // with its exact bytes.
  Ev("http_request").s("peer", peer).i("len", static_cast<long long>(head.size())).s("bytes", head).emit();
  // A peer that closed without sending anything gets no reply at all; a partial head falls through
  // to the 400 below.
  if (head.empty() && closed) {
    Ev("http_empty_connection").s("peer", peer).emit();
    return;
  }
  // This is reached after a timeout, the size limit, a stop, or a close mid-head when no blank
  // line was seen.
  size_t head_end = head.find("\r\n\r\n");
  if (head_end == std::string::npos) {
    check_failed("http_request", "no complete request head from " + peer);
    send_all(fd, reply(400, "Bad Request", "", simple_page("400 Bad Request")));
    return;
  }
  // With strict_requests, a form problem is only reported; the request is still served.
  if (o.strict_requests) {
    std::string why = strict_form_problem(head);
    if (!why.empty()) check_failed("http_form", why);
  }
  std::string first, method, target;
  if (!split_request_line(head, &first, &method, &target)) {
    check_failed("http_request", "bad request line: " + first);
    send_all(fd, reply(400, "Bad Request", "", simple_page("400 Bad Request")));
    return;
  }
  if (method != "GET") {
    check_failed("http_request", "method " + method);
    send_all(fd, reply(405, "Method Not Allowed", "", simple_page("405 Method Not Allowed")));
    return;
  }

  DigestGuard& dg = dev.digest();
  // Only targets that start with /admin/ are guarded. For example, /admin/advanced and
  // /admin/upgrade?... need credentials, while /index.html goes straight to the 404.
  if (dg.enabled() && target.compare(0, 7, "/admin/") == 0) {
    DigestVerdict v = dg.verify(head, method, target);
    if (!v.ok) {
      // No credentials or a fresh start: a new challenge (per-challenge mode); wrong
      // credentials under the current nonce: the same nonce again.
      std::string out = reply(401, "Unauthorized", dg.challenge(!v.present || v.stale, v.stale), simple_page("401 Unauthorized"));
      Ev("http_reply").i("status", 401).s("reason", v.present ? v.reason : "no credentials").emit();
      send_all(fd, out);
      return;
    }
  }

  // This needs an exact match, so a query string or a trailing slash falls through to the 404.
  if (target == "/admin/advanced") {
    std::string page = o.page_file.empty() ? status_page(o, dev.software()) : read_file(o.page_file);
    Ev("http_reply").i("status", 200).s("page", "advanced").s("software", dev.software()).emit();
    send_all(fd, reply(200, "OK", "", page));
    return;
  }
  if (target.compare(0, 15, "/admin/upgrade?") == 0) {
    Upgrade u;
    if (!parse_upgrade(target, &u)) {
      check_failed("upgrade_command", "cannot read " + target);
      send_all(fd, reply(400, "Bad Request", "", simple_page("400 Bad Request")));
      return;
    }
    if (!is_loopback(u.addr)) {
      check_failed("upgrade_command", "TFTP server " + ipv4_text(u.addr) + " lies outside 127.0.0.0/8");
      send_all(fd, reply(400, "Bad Request", "", simple_page("400 Bad Request")));
      return;
    }
    Ev("upgrade_command").s("server", ipv4_text(u.addr)).i("port", u.port).s("name", u.name).emit();
    // Without a hold, the 200 is sent before the fetch is started, so the client sees the reply
    // first.
    if (o.hold_upgrade_reply_ms == 0)
      send_all(fd, reply(200, "OK", "", simple_page("Firmware upgrade started")));
    FetchRequest req;
    req.server = u.addr;
    req.server_port = static_cast<uint16_t>(u.port);
    req.name = u.name;
    // local is the device's own configured address; multicast stays false, so this path builds a
    // unicast fetch.
    parse_ipv4(o.address, &req.local);
    // A refused start is only logged; the client still receives its 200.
    if (!dev.start_fetch(req)) Ev("upgrade_ignored").s("why", "a transfer is running").emit();
    if (o.hold_upgrade_reply_ms > 0) {
      // Fetch, write and restart while the command's connection stays open; the web server
      // serves nothing else meanwhile (later connections wait in the backlog).
      Ev("upgrade_reply_held").i("ms", o.hold_upgrade_reply_ms).emit();
      // Sleeps in 10 ms steps so that a device stop cuts the hold short; the reply is sent either
      // way.
      double end = sim_now_ms() + o.hold_upgrade_reply_ms;
      while (sim_now_ms() < end && !dev.stop()) usleep(10000);
      send_all(fd, reply(200, "OK", "", simple_page("Firmware upgrade started")));
      Ev("upgrade_reply_sent").emit();
    }
    return;
  }
  Ev("http_reply").i("status", 404).s("target", target).emit();
  send_all(fd, reply(404, "Not Found", "", simple_page("404 Not Found")));
}
}  // namespace

// The product, serial, hardware and mac values come from the options, but software comes from the
// caller, so the page shows the running version.
std::string status_page(const SimOptions& o, const std::string& software) {
  // Laid out like the device's own page: label cells, bold values, stray line breaks.
  std::string p =
      "<html>\r\n<head><title>QOX Advanced Settings</title>\r\n"
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\"></head>\r\n"
      "<body bgcolor=\"#FFFFFF\">\r\n<form action=\"/admin/advanced\" method=\"post\">\r\n"
      "<table width=\"100%\" border=\"0\" cellspacing=\"1\" cellpadding=\"2\">\r\n"
      "<tr><td colspan=\"4\" bgcolor=\"#CCCCCC\"><b>Product Information</b></td></tr>\r\n";
  p += "<tr><td width=\"25%\"><b>Product Name:</b></td><td><b>" + o.product +
       "</b></td><td width=\"25%\">Serial Number:</td><td>" + o.serial + "<br></td></tr>\r\n";
  p += "<tr><td>Software Version:</td><td><b>" + software + "</b><br></td><td>Hardware Version:</td><td><b>" +
       o.hardware + "</b></td></tr>\r\n";
  p += "<tr><td>MAC Address:</td><td><font color=\"#000000\"><b>" + o.mac +
       "</b></font></td><td>Client Certificate:</td><td>Installed<br></td></tr>\r\n";
  p += "</table>\r\n<br>\r\n<table width=\"100%\" border=\"0\">\r\n"
       "<tr><td><b>System Status</b></td></tr>\r\n"
       "<tr><td>Current Time:</td><td>1/1/2003 00:01:12</td></tr>\r\n"
       "</table>\r\n</form>\r\n</body>\r\n</html>\r\n";
  return p;
}

// In the closed state no socket is bound and success is still reported; web_serve opens the
// listener once the state changes.
bool web_bind_initial(Device& dev) {
  if (dev.web_state() == WebState::closed) return true;
  return open_listener(dev);
}

void web_serve(Device& dev) {
  const SimOptions& o = dev.opt();
  // Starts at 0, so the first bind attempt made when the listener is missing runs at once.
  double next_bind_try = 0;
  while (!dev.stop()) {
    // The state is read once per pass, so a change applies from the next accepted connection, not
    // to the one being served.
    WebState st = dev.web_state();
    if (st == WebState::closed) {
      close_listener(dev);
      wait_readable(-1, 20);
      continue;
    }
    if (dev.listen_fd < 0) {
      if (sim_now_ms() < next_bind_try || !open_listener(dev)) {
        next_bind_try = sim_now_ms() + 200;
        wait_readable(-1, 20);
        continue;
      }
    }
    // The short waits keep the loop returning to the stop and state checks even when no client
    // connects.
    if (!wait_readable(dev.listen_fd, 20)) continue;
    sockaddr_in sa;
    socklen_t sl = sizeof sa;
    int fd = accept(dev.listen_fd, reinterpret_cast<sockaddr*>(&sa), &sl);
    if (fd < 0) continue;
    std::string peer = ipv4_text(ntohl(sa.sin_addr.s_addr)) + ":" + std::to_string(ntohs(sa.sin_port));
    Ev("http_accept").s("peer", peer).emit();
    // Connections from outside loopback are closed with nothing read or sent.
    if (!is_loopback(ntohl(sa.sin_addr.s_addr))) {
      check_failed("http_peer", "connection from outside 127.0.0.0/8: " + peer);
      close(fd);
      continue;
    }
    if (st == WebState::empty) {
      // Take the request (1 s at most), then close without a byte: a clean FIN, so the
      // client reads an empty reply rather than a reset.
      std::string got;
      double end = sim_now_ms() + 1000;
      char buf[4096];
      // Unlike in handle, a recv error other than a close does not end the wait; only the blank
      // line, the deadline, a close or a stop does.
      while (got.find("\r\n\r\n") == std::string::npos && sim_now_ms() < end && !dev.stop()) {
        if (!wait_readable(fd, 50)) continue;
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
        else if (n == 0) break;
      }
      Ev("http_request").s("peer", peer).i("len", static_cast<long long>(got.size())).s("bytes", got).s("mode", "empty").emit();
      Ev("http_close").s("peer", peer).s("mode", "empty").emit();
      close(fd);
      continue;
    }
    if (st == WebState::silent) {
      // Take what comes, answer nothing, close after the bounded time.
      std::string got;
      // silent_close_ms bounds the wait. The blank line does not end it; only the deadline, a peer
      // close or a stop does.
      double end = sim_now_ms() + o.silent_close_ms;
      char buf[4096];
      while (sim_now_ms() < end && !dev.stop()) {
        if (!wait_readable(fd, 50)) continue;
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
        else if (n == 0) break;
      }
      Ev("http_request").s("peer", peer).i("len", static_cast<long long>(got.size())).s("bytes", got).s("mode", "silent").emit();
      Ev("http_close").s("peer", peer).s("mode", "silent").emit();
      close(fd);
      continue;
    }
    // handle never closes fd itself, so the connection is closed here whichever path handle took.
    handle(dev, fd, peer);
    close(fd);
    Ev("http_close").s("peer", peer).emit();
  }
  // Reached on stop, so the listener is released even if the state never became closed.
  close_listener(dev);
}
