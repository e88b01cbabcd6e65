// qoxsim: a simulated QOX device for tests and demos (see --help and sim/README.md).
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "sim_device.h"
#include "sim_log.h"
#include "sim_options.h"
#include "sim_recovery.h"
#include "sim_tftp.h"
#include "sim_web.h"

namespace {
std::atomic<bool> g_stop{false};
volatile sig_atomic_t g_signal = 0;

void on_signal(int sig) { g_signal = sig; }

void install_signals() {
  struct sigaction sa;
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

int run_tftp_get(const SimOptions& o) {
  // HOST:PORT/NAME, NAME sent with its leading '/'.
  const std::string& t = o.tftp_get;
  size_t colon = t.find(':');
  size_t slash = colon == std::string::npos ? std::string::npos : t.find('/', colon);
  FetchRequest req;
  if (slash == std::string::npos || !parse_ipv4(t.substr(0, colon), &req.server)) {
    std::fprintf(stderr, "qoxsim: --tftp-get wants HOST:PORT/NAME\n");
    return 2;
  }
  req.server_port = static_cast<uint16_t>(std::atoi(t.substr(colon + 1, slash - colon - 1).c_str()));
  req.name = t.substr(slash);
  parse_ipv4(o.address, &req.local);
  req.multicast = o.multicast;
  std::atomic<bool> stop{false};
  std::thread watch([&] {
    while (!stop) {
      if (g_signal || sim_now_ms() > o.run_for_s * 1000) stop = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  FetchResult r = tftp_fetch(req, o, stop);
  stop = true;
  watch.join();
  Ev("exit").i("checks_failed", checks_failed()).b("good", r.good).emit();
  return (r.good && checks_failed() == 0) ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  SimOptions o;
  int pr = parse_options(argc, argv, &o);
  if (pr == 1) return 0;
  if (pr != 0) return 2;
  if (!sim_log_open(o.log_path)) {
    std::fprintf(stderr, "qoxsim: cannot write %s\n", o.log_path.c_str());
    return 2;
  }
  install_signals();
  // A 32-bit default seed: short enough to read off the log and type back in.
  if (!o.seed_given) o.faults.seed = std::random_device{}();
  if (o.faults.any())
    std::fprintf(stderr, "qoxsim: fault seed %llu (replay with --seed %llu)\n",
                 static_cast<unsigned long long>(o.faults.seed), static_cast<unsigned long long>(o.faults.seed));
  Ev("start").s("address", o.address).b("recovery", o.recovery).b("digest", !o.digest_user.empty())
      .i("seed", static_cast<long long>(o.faults.seed))
      .i("epoch_ms", std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count()).emit();
  if (!o.tftp_get.empty()) return run_tftp_get(o);

  Device dev(o, g_stop);
  if (!web_bind_initial(dev)) {
    std::fprintf(stderr, "qoxsim: cannot listen on %s:%d\n", o.address.c_str(), o.http_port);
    return 2;
  }
  int rfd = -1;
  if (o.recovery) {
    rfd = recovery_open(dev);
    if (rfd < 0) {
      std::fprintf(stderr, "qoxsim: cannot open the recovery socket\n");
      return 2;
    }
  }
  std::thread web([&] { web_serve(dev); });
  std::thread rec;
  if (rfd >= 0) rec = std::thread([&] { recovery_serve(dev, rfd); });
  Ev("ready").emit();

  while (!g_signal && sim_now_ms() < o.run_for_s * 1000)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Ev("stopping").s("why", g_signal ? "signal" : "run-for elapsed").emit();
  g_stop = true;
  web.join();
  if (rec.joinable()) rec.join();
  dev.join();
  if (o.expect_transfer && !dev.had_good_transfer()) check_failed("expect_transfer", "no good transfer happened");
  Ev("exit").i("checks_failed", checks_failed()).emit();
  return checks_failed() ? 1 : 0;
}
