#include "sim_tftp.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "sim_hash.h"
#include "sim_log.h"
#include "sim_net.h"

namespace {
constexpr int kBlock = 512;

uint16_t get16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

std::string ack_packet(uint16_t block) {
  std::string p(4, '\0');
  p[1] = 4;
  p[2] = static_cast<char>(block >> 8);
  p[3] = static_cast<char>(block & 255);
  return p;
}

const char* opcode_name(int op) {
  switch (op) {
    case 1: return "RRQ";
    case 2: return "WRQ";
    case 3: return "DATA";
    case 4: return "ACK";
    case 5: return "ERROR";
    case 6: return "OACK";
    default: return "?";
  }
}

struct Client {
  Client(const FetchRequest& r, const SimOptions& o, const std::atomic<bool>& s) : req(r), opt(o), stop(s) {}
  const FetchRequest& req;
  const SimOptions& opt;
  const std::atomic<bool>& stop;
  int fd = -1;
  uint32_t src = 0;  // forced source address (multicast mode)
  uint16_t tid = 0;  // server's port once known
  std::string last;  // last packet "sent" (resent after silence)
  bool dropped = false, duplicated = false, other_port_done = false;

  void send_raw(const std::string& p, const char* what, long block) {
    bool ok = udp_send(fd, p.data(), p.size(), req.server, tid ? tid : req.server_port, src);
    Ev("tftp_tx").s("what", what).i("block", block).i("len", static_cast<long long>(p.size()))
        .s("to", ipv4_text(req.server) + ":" + std::to_string(tid ? tid : req.server_port)).b("sent", ok).emit();
  }
};

std::string read_file(const std::string& path, bool* ok) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  *ok = static_cast<bool>(f);
  return ss.str();
}
}  // namespace

FetchResult tftp_fetch(const FetchRequest& req, const SimOptions& opt, const std::atomic<bool>& stop) {
  FetchResult res;
  Client c(req, opt, stop);
  if (!is_loopback(req.server)) {
    check_failed("tftp_peer", "refusing to fetch from " + ipv4_text(req.server) + " (outside 127.0.0.0/8)");
    return res;
  }
  if (req.multicast) {
    c.fd = udp_open(0, 0, kRecoveryGroup, req.local, false);
    c.src = req.local;
  } else {
    c.fd = udp_open(req.local, 0, 0, 0, false);
  }
  if (c.fd < 0) {
    check_failed("tftp_socket", std::string("cannot open the TFTP socket: ") + std::strerror(errno));
    return res;
  }
  Ev("tftp_start").s("server", ipv4_text(req.server) + ":" + std::to_string(req.server_port)).s("name", req.name)
      .i("local_port", local_port(c.fd)).b("multicast", req.multicast).emit();

  // RRQ: name, mode and the two options a device asks for.
  std::string rrq("\0\1", 2);
  rrq += req.name + '\0' + "octet" + '\0' + "tsize" + '\0' + "0" + '\0' + "blksize" + '\0' + "512" + '\0';
  c.last = rrq;
  c.send_raw(rrq, "RRQ", -1);

  bool oack_seen = false, have_tsize = false, done = false, final_sent = false;
  long long tsize = -1;
  uint32_t expected = 1;  // next DATA block
  int retries = 0;
  double deadline = sim_now_ms() + opt.tftp_timeout_ms;
  unsigned char buf[2048];
  std::string reason;

  // Acknowledges block n, with the faults that the flags ask for. Returns false when the
  // transfer ends here on purpose.
  auto acknowledge = [&](uint32_t n, bool final_block) -> bool {
    std::string ack = ack_packet(static_cast<uint16_t>(n));
    c.last = ack;
    deadline = sim_now_ms() + opt.tftp_timeout_ms;
    retries = 0;
    long block = static_cast<long>(n);
    if (opt.silent_after == block) {
      Ev("tftp_fault").s("fault", "silent").i("block", block).emit();
      return false;
    }
    if (opt.drop_ack == block && !c.dropped) {
      c.dropped = true;
      Ev("tftp_fault").s("fault", "drop_ack").i("block", block).emit();
      return true;
    }
    if (opt.other_port_ack == block && !c.other_port_done) {
      c.other_port_done = true;
      int fd2 = req.multicast ? udp_open(0, 0, 0, 0, false) : udp_open(req.local, 0, 0, 0, false);
      if (fd2 >= 0) {
        bool ok = udp_send(fd2, ack.data(), ack.size(), req.server, c.tid, c.src);
        Ev("tftp_fault").s("fault", "ack_from_other_port").i("block", block).i("port", local_port(fd2)).b("sent", ok).emit();
        close(fd2);
      }
      return true;
    }
    c.send_raw(ack, "ACK", block);
    if (final_block) final_sent = true;
    if (opt.dup_ack == block && !c.duplicated) {
      c.duplicated = true;
      Ev("tftp_fault").s("fault", "dup_ack").i("block", block).emit();
      c.send_raw(ack, "ACK", block);
    }
    if (opt.error_after == block) {
      std::string err("\0\5\0\0", 4);
      err += std::string("simulated device error") + '\0';
      Ev("tftp_fault").s("fault", "error").i("block", block).b("continue", opt.error_continue).emit();
      c.send_raw(err, "ERROR", block);
      if (!opt.error_continue) return false;
    }
    return true;
  };

  bool fault_stop = false;
  while (!stop && !(done && final_sent)) {
    int wait = static_cast<int>(deadline - sim_now_ms());
    uint32_t from;
    uint16_t from_port;
    long n = udp_recv(c.fd, buf, sizeof buf, &from, &from_port, wait < 0 ? 0 : (wait > 100 ? 100 : wait));
    if (n < 0) { reason = "receive error"; break; }
    if (n == 0) {
      if (sim_now_ms() < deadline) continue;
      if (++retries > opt.tftp_retries) { reason = "timeout"; break; }
      Ev("tftp_resend").i("retry", retries).emit();
      c.send_raw(c.last, "resend", -1);
      if (c.last.size() == 4 && c.last[1] == 4 && done) final_sent = true;
      deadline = sim_now_ms() + opt.tftp_timeout_ms;
      continue;
    }
    int op = n >= 2 ? get16(buf) : -1;
    long blk = (n >= 4 && (op == 3 || op == 4 || op == 5)) ? get16(buf + 2) : -1;
    Ev("tftp_rx").s("op", opcode_name(op)).i("block", blk).i("len", n)
        .s("from", ipv4_text(from) + ":" + std::to_string(from_port)).emit();
    if (from != req.server) { Ev("tftp_ignored").s("why", "foreign address").emit(); continue; }
    if (c.tid && from_port != c.tid) { Ev("tftp_ignored").s("why", "foreign port").emit(); continue; }
    if (op == 5) {
      std::string msg(reinterpret_cast<char*>(buf) + 4, n > 4 ? strnlen(reinterpret_cast<char*>(buf) + 4, n - 4) : 0);
      reason = "ERROR from server: " + msg;
     
      break;
    }
    if (op == 6) {
      if (!c.tid) c.tid = from_port;
      if (expected != 1) { Ev("tftp_ignored").s("why", "OACK after data").emit(); continue; }
      if (oack_seen) {  // our ACK 0 got lost: acknowledge again
        c.send_raw(c.last, "ACK", 0);
        continue;
      }
      oack_seen = true;
      // Option pairs: name NUL value NUL ...
      std::string opts(reinterpret_cast<char*>(buf) + 2, n - 2);
      size_t p = 0;
      while (p < opts.size()) {
        size_t e1 = opts.find('\0', p);
        if (e1 == std::string::npos) break;
        size_t e2 = opts.find('\0', e1 + 1);
        if (e2 == std::string::npos) break;
        std::string key = opts.substr(p, e1 - p), val = opts.substr(e1 + 1, e2 - e1 - 1);
        for (auto& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        Ev("tftp_option").s("name", key).s("value", val).emit();
        if (key == "tsize") { have_tsize = true; tsize = std::atoll(val.c_str()); }
        if (key == "blksize" && val != "512") check_failed("tftp_oack", "blksize " + val + " in the OACK, asked for 512");
        p = e2 + 1;
      }
      if (p != opts.size()) check_failed("tftp_oack", "OACK with an unterminated option");
      if (!acknowledge(0, false)) { fault_stop = true; break; }
      continue;
    }
    if (op == 3) {
      if (!c.tid) c.tid = from_port;
      size_t len = static_cast<size_t>(n - 4);
      if (len > kBlock) { reason = "DATA longer than 512 bytes"; break; }
      if (blk == static_cast<long>(expected & 0xffff) && !done) {
        if (expected == 1 && !oack_seen) check_failed("tftp_oack", "DATA 1 without an OACK");
        res.data.append(reinterpret_cast<char*>(buf) + 4, len);
        bool last_block = len < kBlock;
        if (last_block) done = true;
        uint32_t this_block = expected++;
        if (!acknowledge(this_block, last_block)) { fault_stop = true; break; }
      } else if (blk == static_cast<long>((expected - 1) & 0xffff)) {
        // The server did not see our ACK: acknowledge the repeated block again.
        c.send_raw(ack_packet(static_cast<uint16_t>(blk)), "ACK", blk);
        if (done) final_sent = true;
        deadline = sim_now_ms() + opt.tftp_timeout_ms;
      } else {
        Ev("tftp_ignored").s("why", "unexpected block").i("expected", expected).emit();
      }
      continue;
    }
    Ev("tftp_ignored").s("why", "unexpected opcode").emit();
  }

  if (fault_stop && opt.silent_after >= 0 && !stop) {
    // Stay on the port and log what the server keeps sending.
    double end = sim_now_ms() + opt.silent_listen_ms;
    while (!stop && sim_now_ms() < end) {
      uint32_t from;
      uint16_t from_port;
      long n = udp_recv(c.fd, buf, sizeof buf, &from, &from_port, 100);
      if (n > 0) {
        int op = n >= 2 ? get16(buf) : -1;
        Ev("tftp_rx").s("op", opcode_name(op)).i("block", (n >= 4 && op == 3) ? get16(buf + 2) : -1).i("len", n)
            .s("from", ipv4_text(from) + ":" + std::to_string(from_port)).b("silent", true).emit();
      }
    }
  } else if (done && final_sent && opt.dally_ms > 0) {
    // Dally: a lost final ACK shows up as the last block again.
    double end = sim_now_ms() + opt.dally_ms;
    while (!stop && sim_now_ms() < end) {
      uint32_t from;
      uint16_t from_port;
      long n = udp_recv(c.fd, buf, sizeof buf, &from, &from_port, 50);
      if (n >= 4 && from == req.server && get16(buf) == 3) {
        Ev("tftp_rx").s("op", "DATA").i("block", get16(buf + 2)).i("len", n).b("dally", true).emit();
        c.send_raw(ack_packet(get16(buf + 2)), "ACK", get16(buf + 2));
      }
    }
  }
  close(c.fd);

  res.complete = done && final_sent;
  res.fault_stop = fault_stop;
  std::string got_sha = sha256_hex(res.data.data(), res.data.size());
  Ev ev("tftp_done");
  ev.b("complete", res.complete).i("size", static_cast<long long>(res.data.size())).i("tsize", tsize)
      .s("sha256", got_sha).b("fault_stop", fault_stop);
  if (!reason.empty()) ev.s("reason", reason);
  bool good = res.complete && oack_seen && have_tsize;
  if (res.complete) {
    if (!oack_seen) good = false;
    if (!have_tsize) check_failed("tftp_oack", "no tsize in the OACK");
    else if (tsize != static_cast<long long>(res.data.size()))
      check_failed("tftp_size", "received " + std::to_string(res.data.size()) + " bytes, OACK tsize " + std::to_string(tsize)), good = false;
    if (!opt.expect_image.empty()) {
      bool ok;
      std::string want = read_file(opt.expect_image, &ok);
      std::string want_sha = sha256_hex(want.data(), want.size());
      ev.s("expect_sha256", want_sha).i("expect_size", static_cast<long long>(want.size()));
      if (!ok) check_failed("tftp_image", "cannot read " + opt.expect_image), good = false;
      else if (want != res.data) check_failed("tftp_image", "received bytes differ from " + opt.expect_image), good = false;
    }
  } else if (!fault_stop && !stop) {
    check_failed("tftp_transfer", reason.empty() ? "transfer did not complete" : reason);
  }
  ev.b("good", good).emit();
  res.good = good;
  if (res.data.size() > 92) {
    const char* v = res.data.data() + 92;
    res.version.assign(v, strnlen(v, std::min<size_t>(36, res.data.size() - 92)));
  }
  return res;
}
