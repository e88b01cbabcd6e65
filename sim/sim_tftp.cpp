#include "sim_tftp.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "sim_faults.h"
#include "sim_hash.h"
#include "sim_log.h"
#include "sim_net.h"
#include "sim_tftp_options.h"

namespace {
constexpr int kBlock = 512;
constexpr size_t kHeadKeep = 128;  // enough for the version text at offset 92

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

// The expected image, read once and shared by every simulated device that names it: a
// fleet of devices checks against one copy, and a device keeps no copy of what it got.
std::shared_ptr<const std::string> expected_image(const std::string& path) {
  static std::mutex m;
  static std::map<std::string, std::shared_ptr<const std::string>> cache;
  std::lock_guard<std::mutex> lock(m);
  auto it = cache.find(path);
  if (it != cache.end()) return it->second;
  std::ifstream f(path, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  if (!f) return nullptr;
  auto img = std::make_shared<const std::string>(ss.str());
  cache[path] = img;
  return img;
}

// A datagram that arrived and waits to be handled (held back by a delay fault, or the
// second copy of a duplicate).
struct Inbound {
  double due;
  std::string bytes;
  uint32_t from;
  uint16_t port;
};
// An ACK held back by a delay fault.
struct Outbound {
  double due;
  std::string bytes;
  long block;
};

struct Client {
  Client(const FetchRequest& r, const SimOptions& o) : req(r), opt(o), dice(o.faults) {}
  const FetchRequest& req;
  const SimOptions& opt;
  FaultDice dice;
  int fd = -1;
  uint32_t src = 0;  // forced source address (multicast mode)
  uint16_t tid = 0;  // server's port once known
  std::string last;  // last packet "sent" (resent after silence)
  bool dropped = false, duplicated = false, other_port_done = false;
  std::deque<Inbound> inbox;     // in order of arrival; handled when due
  std::deque<Outbound> outbox;

  uint16_t port() const { return tid ? tid : req.server_port; }

  // One datagram onto the wire, logged with the moment just before it left (so a reply's
  // receive stamp always lies after it).
  void send_raw(const std::string& p, const char* what, long block, bool delayed = false) {
    Ev ev("tftp_tx");
    bool ok = udp_send(fd, p.data(), p.size(), req.server, port(), src);
    ev.s("what", what).i("block", block).i("len", static_cast<long long>(p.size()))
        .s("to", ipv4_text(req.server) + ":" + std::to_string(port())).b("sent", ok);
    if (delayed) ev.b("delayed", true);
    ev.emit();
  }

  // An ACK through the random faults: dropped, sent twice, or held back.
  void send_ack(uint16_t block) {
    std::string ack = ack_packet(block);
    FaultVerdict v = dice.decide(false, 4, block);
    if (v.drop) {
      Ev("tftp_fault").s("fault", "drop_tx").s("op", "ACK").i("block", block).emit();
      return;
    }
    if (v.delay_ms > 0) {
      Ev("tftp_fault").s("fault", "delay_tx").s("op", "ACK").i("block", block).i("ms", v.delay_ms).emit();
      outbox.push_back({sim_now_ms() + v.delay_ms, ack, block});
    } else {
      send_raw(ack, "ACK", block);
    }
    if (v.dup) {
      Ev("tftp_fault").s("fault", "dup_tx").s("op", "ACK").i("block", block).emit();
      send_raw(ack, "ACK", block);
    }
  }

  // Sends the held ACKs that are due; returns the earliest time still pending (or `none`).
  double flush_outbox(double none) {
    double now = sim_now_ms(), next = none;
    for (auto it = outbox.begin(); it != outbox.end();) {
      if (it->due <= now) {
        send_raw(it->bytes, "ACK", it->block, true);
        it = outbox.erase(it);
      } else {
        next = std::min(next, it->due);
        ++it;
      }
    }
    return next;
  }

  // A datagram off the wire through the random faults, into the inbox.
  void arrived(const unsigned char* buf, long n, uint32_t from, uint16_t from_port) {
    int op = n >= 2 ? get16(buf) : -1;
    long blk = (n >= 4 && op == 3) ? get16(buf + 2) : -1;
    FaultVerdict v = dice.decide(true, op, op == 6 ? 0 : blk);
    if (v.drop) {
      Ev("tftp_fault").s("fault", "drop_rx").s("op", opcode_name(op)).i("block", blk).emit();
      return;
    }
    double now = sim_now_ms();
    std::string bytes(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
    if (v.delay_ms > 0)
      Ev("tftp_fault").s("fault", "delay_rx").s("op", opcode_name(op)).i("block", blk).i("ms", v.delay_ms).emit();
    inbox.push_back({now + v.delay_ms, bytes, from, from_port});
    if (v.dup) {
      Ev("tftp_fault").s("fault", "dup_rx").s("op", opcode_name(op)).i("block", blk).emit();
      inbox.push_back({now + v.delay_ms, bytes, from, from_port});
    }
  }

  // Takes the first due datagram of the inbox; false when none is due. *next gets the
  // earliest due time still waiting.
  bool take_due(Inbound* out, double* next) {
    double now = sim_now_ms();
    for (auto it = inbox.begin(); it != inbox.end(); ++it) {
      if (it->due <= now) {
        *out = std::move(*it);
        inbox.erase(it);
        return true;
      }
      *next = std::min(*next, it->due);
    }
    return false;
  }
};

// What came in so far: checked against the expected image block by block, hashed as it
// comes, and only its head kept (for the version text).
struct Received {
  std::shared_ptr<const std::string> want;
  Sha256Stream sha;
  size_t size = 0;
  bool differs = false;
  std::string head;

  void add(const char* p, size_t len) {
    if (want) {
      if (size + len > want->size() || std::memcmp(want->data() + size, p, len) != 0) differs = true;
    }
    sha.add(p, len);
    if (head.size() < kHeadKeep) head.append(p, std::min(len, kHeadKeep - head.size()));
    size += len;
  }
};
}  // namespace

FetchResult tftp_fetch(const FetchRequest& req, const SimOptions& opt, const std::atomic<bool>& stop) {
  FetchResult res;
  Client c(req, opt);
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
  enable_rx_timestamps(c.fd);
  Ev("tftp_start").s("server", ipv4_text(req.server) + ":" + std::to_string(req.server_port)).s("name", req.name)
      .i("local_port", local_port(c.fd)).b("multicast", req.multicast).emit();
  if (opt.faults.any())
    Ev("tftp_faults").i("seed", static_cast<long long>(opt.faults.seed)).d("loss_rx", opt.faults.loss_rx)
        .d("loss_tx", opt.faults.loss_tx).d("dup", opt.faults.dup).d("delay", opt.faults.delay)
        .i("delay_max_ms", opt.faults.delay_max_ms).emit();

  Received got;
  if (!opt.expect_image.empty()) got.want = expected_image(opt.expect_image);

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
  double dally_end = -1;  // set once the final ACK has gone out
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
    c.send_ack(static_cast<uint16_t>(n));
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

  // Handles one datagram that got through the faults. Returns false when the transfer
  // ends here (fault_stop says whether on purpose).
  bool fault_stop = false;
  auto handle = [&](const Inbound& in) -> bool {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(in.bytes.data());
    long n = static_cast<long>(in.bytes.size());
    int op = n >= 2 ? get16(p) : -1;
    long blk = (n >= 4 && (op == 3 || op == 4 || op == 5)) ? get16(p + 2) : -1;
    if (in.from != req.server) { Ev("tftp_ignored").s("why", "foreign address").emit(); return true; }
    if (c.tid && in.port != c.tid) { Ev("tftp_ignored").s("why", "foreign port").emit(); return true; }
    if (op == 5) {
      if (done) return true;  // the transfer is over; only a repeated last block matters now
      const char* text = reinterpret_cast<const char*>(p) + 4;
      std::string msg(text, n > 4 ? strnlen(text, static_cast<size_t>(n - 4)) : 0);
      reason = "ERROR from server: " + msg;
      return false;
    }
    if (op == 6) {
      if (!c.tid) c.tid = in.port;
      if (expected != 1) { Ev("tftp_ignored").s("why", "OACK after data").emit(); return true; }
      if (oack_seen) {  // our ACK 0 got lost: acknowledge again
        c.send_ack(0);
        return true;
      }
      oack_seen = true;
      TftpOptionList list = read_oack_options(std::string(in.bytes, 2));
      for (const TftpOption& option : list.options) {
        const std::string &key = option.name, &val = option.value;
        Ev("tftp_option").s("name", key).s("value", val).emit();
        if (key == "tsize") { have_tsize = true; tsize = std::atoll(val.c_str()); }
        if (key == "blksize" && val != "512") check_failed("tftp_oack", "blksize " + val + " in the OACK, asked for 512");
      }
      if (!list.complete) check_failed("tftp_oack", "OACK with an unterminated option");
      if (!acknowledge(0, false)) { fault_stop = true; return false; }
      return true;
    }
    if (op == 3) {
      if (!c.tid) c.tid = in.port;
      size_t len = static_cast<size_t>(n - 4);
      if (len > kBlock) { reason = "DATA longer than 512 bytes"; return false; }
      if (blk == static_cast<long>(expected & 0xffff) && !done) {
        if (expected == 1 && !oack_seen) check_failed("tftp_oack", "DATA 1 without an OACK");
        got.add(in.bytes.data() + 4, len);
        bool last_block = len < kBlock;
        if (last_block) done = true;
        uint32_t this_block = expected++;
        if (!acknowledge(this_block, last_block)) { fault_stop = true; return false; }
      } else if (blk == static_cast<long>((expected - 1) & 0xffff)) {
        // The server did not see our ACK: acknowledge the repeated block again.
        if (done) Ev("tftp_dally_rx").i("block", blk).emit();
        c.send_ack(static_cast<uint16_t>(blk));
        if (done) final_sent = true;
        deadline = sim_now_ms() + opt.tftp_timeout_ms;
      } else {
        Ev("tftp_ignored").s("why", "unexpected block").i("block", blk).i("expected", expected).emit();
      }
      return true;
    }
    if (!done) Ev("tftp_ignored").s("why", "unexpected opcode").emit();
    return true;
  };

  // One loop for the transfer and the dally after it: a lost final ACK shows up as the
  // last block again, and held-back ACKs still leave on time.
  while (!stop) {
    double now = sim_now_ms();
    if (done && final_sent && dally_end < 0) dally_end = now + opt.dally_ms;
    double next = c.flush_outbox(now + 100);
    if (dally_end >= 0 && now >= dally_end && c.outbox.empty()) break;
    Inbound in;
    if (c.take_due(&in, &next)) {
      if (!handle(in)) break;
      continue;
    }
    if (dally_end < 0) next = std::min(next, deadline);
    else next = std::min(next, dally_end);
    int wait = static_cast<int>(next - now + 0.999);
    uint32_t from;
    uint16_t from_port;
    double wire;
    long n = udp_recv_ts(c.fd, buf, sizeof buf, &from, &from_port, wait < 0 ? 0 : (wait > 100 ? 100 : wait), &wire);
    if (n < 0) { reason = "receive error"; break; }
    if (n == 0) {
      if (dally_end >= 0 || sim_now_ms() < deadline) continue;
      if (++retries > opt.tftp_retries) { reason = "timeout"; break; }
      Ev("tftp_resend").i("retry", retries).emit();
      c.send_raw(c.last, "resend", -1);
      if (c.last.size() == 4 && c.last[1] == 4 && done) final_sent = true;
      deadline = sim_now_ms() + opt.tftp_timeout_ms;
      continue;
    }
    int op = n >= 2 ? get16(buf) : -1;
    long blk = (n >= 4 && (op == 3 || op == 4 || op == 5)) ? get16(buf + 2) : -1;
    Ev rx("tftp_rx");
    rx.s("op", opcode_name(op)).i("block", blk).i("len", n).s("from", ipv4_text(from) + ":" + std::to_string(from_port))
        .d("wire_ms", wire);
    if (dally_end >= 0) rx.b("dally", true);
    rx.emit();
    c.arrived(buf, n, from, from_port);
  }

  if (fault_stop && opt.silent_after >= 0 && !stop) {
    // Stay on the port and log what the server keeps sending.
    double end = sim_now_ms() + opt.silent_listen_ms;
    while (!stop && sim_now_ms() < end) {
      uint32_t from;
      uint16_t from_port;
      double wire;
      long n = udp_recv_ts(c.fd, buf, sizeof buf, &from, &from_port, 100, &wire);
      if (n > 0) {
        int op = n >= 2 ? get16(buf) : -1;
        Ev("tftp_rx").s("op", opcode_name(op)).i("block", (n >= 4 && op == 3) ? get16(buf + 2) : -1).i("len", n)
            .s("from", ipv4_text(from) + ":" + std::to_string(from_port)).d("wire_ms", wire).b("silent", true).emit();
      }
    }
  }
  close(c.fd);

  res.complete = done && final_sent;
  res.fault_stop = fault_stop;
  std::string got_sha = got.sha.hex();
  Ev ev("tftp_done");
  ev.b("complete", res.complete).i("size", static_cast<long long>(got.size)).i("tsize", tsize)
      .s("sha256", got_sha).b("fault_stop", fault_stop);
  if (!reason.empty()) ev.s("reason", reason);
  bool good = res.complete && oack_seen && have_tsize;
  if (res.complete) {
    if (!oack_seen) good = false;
    if (!have_tsize) check_failed("tftp_oack", "no tsize in the OACK");
    else if (tsize != static_cast<long long>(got.size))
      check_failed("tftp_size", "received " + std::to_string(got.size) + " bytes, OACK tsize " + std::to_string(tsize)), good = false;
    if (!opt.expect_image.empty()) {
      if (!got.want) {
        check_failed("tftp_image", "cannot read " + opt.expect_image), good = false;
      } else {
        ev.s("expect_sha256", sha256_hex(got.want->data(), got.want->size()))
            .i("expect_size", static_cast<long long>(got.want->size()));
        if (got.differs || got.size != got.want->size())
          check_failed("tftp_image", "received bytes differ from " + opt.expect_image), good = false;
      }
    }
  } else if (!fault_stop && !stop) {
    check_failed("tftp_transfer", reason.empty() ? "transfer did not complete" : reason);
  }
  ev.b("good", good).emit();
  res.good = good;
  if (got.head.size() > 92) {
    const char* v = got.head.data() + 92;
    res.version.assign(v, strnlen(v, std::min<size_t>(36, got.head.size() - 92)));
  }
  return res;
}
