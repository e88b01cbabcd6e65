// qoxsim: a simulated QOX device for tests and demos (see --help and sim/README.md).
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <memory>
#include <thread>
#include <vector>

#include "sim_device.h"
#include "sim_fleet.h"
#include "sim_log.h"
#include "sim_options.h"
#include "sim_recovery.h"
#include "sim_tftp.h"
#include "sim_web.h"

namespace {
// Handed by reference to every Device and set once, after the wait loop ends; the serving threads
// and fetches watch it to stop.
std::atomic<bool> g_stop{false};
volatile sig_atomic_t g_signal = 0;

// The handler only records the signal number; the main loop and the --tftp-get watcher poll
// g_signal every 20 ms.
void on_signal(int sig) { g_signal = sig; }

// With sa_flags 0 there is no SA_RESTART, so a blocking call interrupted by SIGTERM or SIGINT
// returns with EINTR instead of resuming. SIGPIPE is ignored so a write to a closed peer socket
// fails with an error rather than ending the process.
void install_signals() {
  struct sigaction sa;
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

// The start event carries the fault seed, so a run with faults can be replayed from its log.
void log_start(const SimOptions& o) {
  Ev("start").s("address", o.address).b("recovery", o.recovery).b("digest", !o.digest_user.empty())
      .i("seed", static_cast<long long>(o.faults.seed))
      .i("epoch_ms", std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count()).emit();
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
  // The watcher stops the fetch on a signal or once run_for_s has passed, checking every 20 ms.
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
  // Exit 0 only when the fetch was good and no check failed.
  return (r.good && checks_failed() == 0) ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  SimOptions o;
  // A result of 1 means the options asked for nothing to run, so the process exits with success;
  // any other non-zero result is a usage error.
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
  // The seed is printed only when some fault is enabled, since only then does it change the run.
  if (o.faults.any())
    std::fprintf(stderr, "qoxsim: fault seed %llu (replay with --seed %llu)\n",
                 static_cast<unsigned long long>(o.faults.seed), static_cast<unsigned long long>(o.faults.seed));
  // With --tftp-get the process acts as a TFTP client and plays no device.
  if (!o.tftp_get.empty()) {
    log_start(o);
    return run_tftp_get(o);
  }

  // One device, or a fleet of them: each with its settings, its log, its threads.
  std::vector<std::unique_ptr<Device>> devices;
  std::vector<std::thread> threads;
  // In a fleet each device writes its own log file under log_dir, named after its address; a
  // single device logs to the process log, so its Device gets a null log.
  bool fleet = o.devices > 1;
  int setup_failed = 0;
  // The loop stops at the first set-up failure; setup_failed doubles as the exit code 2.
  for (int k = 1; k <= o.devices && !setup_failed; ++k) {
    SimOptions d;
    if (!device_options(o, k, &d)) { setup_failed = 2; break; }
    SimLog* log = nullptr;
    if (fleet) {
      log = sim_log_create(o.log_dir + "/" + d.address + ".log");
      if (!log) {
        std::fprintf(stderr, "qoxsim: cannot write %s/%s.log\n", o.log_dir.c_str(), d.address.c_str());
        setup_failed = 2;
        break;
      }
      sim_log_bind(log);
      log_start(d);
      if (d.faults.any()) std::fprintf(stderr, "qoxsim: device %s fault seed %llu\n", d.address.c_str(),
                                       static_cast<unsigned long long>(d.faults.seed));
    } else {
      log_start(d);
    }
    // Devices live in unique_ptrs so the Device& captured by the threads stays valid as the vector
    // grows.
    devices.push_back(std::make_unique<Device>(d, g_stop, log));
    Device& dev = *devices.back();
    if (!web_bind_initial(dev)) {
      std::fprintf(stderr, "qoxsim: cannot listen on %s:%d\n", d.address.c_str(), d.http_port);
      setup_failed = 2;
      break;
    }
    int rfd = -1;
    if (d.recovery) {
      rfd = recovery_open(dev);
      if (rfd < 0) {
        std::fprintf(stderr, "qoxsim: cannot open the recovery socket\n");
        setup_failed = 2;
        break;
      }
    }
    threads.emplace_back([&dev] { sim_log_bind(dev.log()); web_serve(dev); });
    if (rfd >= 0) threads.emplace_back([&dev, rfd] { sim_log_bind(dev.log()); recovery_serve(dev, rfd); });
    Ev("ready").emit();
    // Unbinding keeps the next device's set-up and the fleet events out of this device's log.
    sim_log_bind(nullptr);
  }
  if (fleet && !setup_failed) Ev("ready").i("devices", o.devices).emit();

  // The wait is skipped entirely after a set-up failure, but the threads already started are still
  // stopped and joined below.
  while (!setup_failed && !g_signal && sim_now_ms() < o.run_for_s * 1000)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Ev("stopping").s("why", setup_failed ? "set-up failed" : g_signal ? "signal" : "run-for elapsed").emit();
  // g_stop first, then the serving threads are joined, then each device's fetch thread through
  // dev->join.
  g_stop = true;
  for (auto& t : threads) t.join();
  // The total exit event is filled in after the per-device checks, so the expect_transfer failures
  // recorded under each device's log are counted.
  Ev total("exit");
  std::string failed_devices;
  for (auto& dev : devices) {
    dev->join();
    sim_log_bind(dev->log());
    if (dev->opt().expect_transfer && !dev->had_good_transfer())
      check_failed("expect_transfer", "no good transfer happened");
    int failed = sim_log_checks_failed(dev->log());
    if (fleet) {
      Ev("exit").i("checks_failed", failed).emit();
      if (failed) failed_devices += (failed_devices.empty() ? "" : " ") + dev->opt().address;
    }
    sim_log_bind(nullptr);
  }
  total.i("checks_failed", checks_failed());
  if (fleet) total.i("devices", o.devices).s("failed_devices", failed_devices);
  total.emit();
  // Logs are closed only after the total event has been emitted.
  for (auto& dev : devices) sim_log_close(dev->log());
  if (setup_failed) return setup_failed;
  // A set-up failure's code 2 takes precedence over failed checks, which give 1.
  return checks_failed() ? 1 : 0;
}
