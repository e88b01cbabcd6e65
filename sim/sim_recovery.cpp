/*
 * Builds the 100-byte recovery reply and runs the responder loop. recovery_open gives a socket on
 * the device port that has joined the group, and recovery_serve then owns it until the device
 * stops, closing it on return. Each datagram goes through read_recovery_request and then through
 * filters on serial, loopback source, recovery mode and kind. A datagram that passes gets the
 * reply, and a kind 2 request also hands a multicast TFTP fetch to the device. Every datagram
 * produces one recovery_request log event, which carries the reason when it is ignored.
 */
#include "sim_recovery.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sim_log.h"
#include "sim_net.h"
#include "sim_recovery_request.h"

namespace {
constexpr uint16_t kDevicePort = 4810;

void put_text(std::string& buf, size_t off, const std::string& text) {
  // 20-byte field: a text of 20 characters fills it with no NUL, as the layout allows.
  for (size_t k = 0; k < 20 && k < text.size(); ++k) buf[off + k] = text[k];
}

// Two lower-case digits per byte, high nibble first: byte 0x3c gives "3c".
std::string hex(const unsigned char* p, size_t n) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  for (size_t k = 0; k < n; ++k) { s += d[p[k] >> 4]; s += d[p[k] & 15]; }
  return s;
}
}  // namespace

// Bytes 1..3 and 98..99 stay zero from the initial fill, and so does the unused tail of any
// shorter text field. Byte 0 echoes kind plus one, so kind 0 gives 1 and kind 2 gives 3.
std::string recovery_reply(const SimOptions& o, uint32_t address, int kind) {
  std::string r(100, '\0');
  r[0] = static_cast<char>(kind + 1);
  std::memcpy(&r[4], "RECM", 4);
  put_text(r, 8, o.serial);
  put_text(r, 28, o.product);
  for (int k = 0; k < 6; ++k) r[48 + k] = static_cast<char>(o.mac_bytes[k]);
  put_text(r, 54, o.software);
  put_text(r, 74, o.hardware);
  // Host order is written most significant byte first, so 0x7f000002 becomes 7f 00 00 02.
  r[94] = static_cast<char>(address >> 24);
  r[95] = static_cast<char>((address >> 16) & 255);
  r[96] = static_cast<char>((address >> 8) & 255);
  r[97] = static_cast<char>(address & 255);
  return r;
}

int recovery_open(Device& dev) {
  uint32_t own = 0;
  parse_ipv4(dev.opt().address, &own);
  // Wildcard bind: group traffic reaches only a socket bound to the wildcard address.
  // SO_REUSEADDR lets several simulated devices listen on the group side by side.
  int fd = udp_open(0, kDevicePort, kRecoveryGroup, own, true);
  if (fd < 0) Ev("recovery_error").s("what", std::string("socket/bind/join: ") + std::strerror(errno)).emit();
  else Ev("recovery_listening").i("port", kDevicePort).s("group", "234.4.8.10").emit();
  return fd;
}

void recovery_serve(Device& dev, int fd) {
  const SimOptions& o = dev.opt();
  uint32_t own = 0, reply_addr = 0;
  parse_ipv4(o.address, &own);
  reply_addr = own;
  // Only the address written into bytes 94..97 changes; datagrams still leave from own.
  if (!o.reply_address.empty()) parse_ipv4(o.reply_address, &reply_addr);
  unsigned char buf[2048];
  while (!dev.stop()) {
    uint32_t from;
    uint16_t from_port;
    // The 100 ms timeout bounds how long a stop request waits; timeouts and errors both just loop.
    long n = udp_recv(fd, buf, sizeof buf, &from, &from_port, 100);
    if (n <= 0) continue;
    std::string peer = ipv4_text(from) + ":" + std::to_string(from_port);
    Ev ev("recovery_request");
    ev.s("from", peer).i("len", n).s("hex", hex(buf, static_cast<size_t>(n)));
    // Every rejection emits the event built so far, with answered false and the reason.
    auto ignore = [&](const std::string& why) { ev.b("answered", false).s("ignored", why).emit(); };
    RecoveryRequest rq;
    RecoveryForm form = read_recovery_request(buf, n, &rq);
    if (form == RecoveryForm::bad_length) { ignore("length is not 160"); continue; }
    if (form == RecoveryForm::bad_magic) { ignore("wrong magic"); continue; }
    // The serial is logged before the unterminated check, so a rejected 20-byte serial still shows
    // up in the log.
    int kind = rq.kind;
    ev.i("kind", kind);
    ev.raw("serial", rq.serial.data(), rq.serial.size());
    if (form == RecoveryForm::serial_unterminated) { ignore("serial not NUL-terminated"); continue; }
    if (rq.serial != o.serial) { ignore("other serial"); continue; }
    if (!is_loopback(from)) { ignore("requester outside 127.0.0.0/8"); continue; }
    if (!dev.in_recovery()) { ignore("not in recovery mode"); continue; }
    if (kind != 0 && kind != 2) { ignore("unknown kind"); continue; }

    FetchRequest req;
    if (kind == 2) {
      ev.i("tftp_port", rq.tftp_port).raw("name", rq.name.data(), rq.name.size());
      if (!rq.download_usable) {
        check_failed("recovery_request", "start-download request with port 0 or no usable file name");
        ignore("bad start-download request");
        continue;
      }
      // The TFTP server is the requester itself, at the port it named.
      req.server = from;
      req.server_port = static_cast<uint16_t>(rq.tftp_port);
      req.name = rq.name;
      req.local = own;
      req.multicast = true;
    }
    std::string r = recovery_reply(o, reply_addr, kind);
    // Some devices answer to the group (at the requester's port) rather than to the
    // requester: only a PC socket that hears the group gets such a reply.
    uint32_t to = o.reply_to_group ? kRecoveryGroup : from;
    std::string to_text = ipv4_text(to) + ":" + std::to_string(from_port);
    // The reply leaves from own, so the requester sees it come from the device address.
    bool sent = udp_send(fd, r.data(), r.size(), to, from_port, own);
    ev.b("answered", true).b("sent", sent).emit();
    Ev("recovery_reply").s("to", to_text).i("len", 100).s("hex", hex(reinterpret_cast<const unsigned char*>(r.data()), 100)).emit();
    // The reply has already gone out, so a busy device still answers a kind 2 request but starts
    // no second fetch.
    if (kind == 2 && !dev.start_fetch(req)) Ev("recovery_fetch_ignored").s("why", "a transfer is running").emit();
  }
  close(fd);
}
