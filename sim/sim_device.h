// The simulated device's shared state: the version it reports, whether its web server is
// up, the reflash period, and the one TFTP fetch that may run at a time. The web server,
// the recovery responder and the fetch thread meet here under one lock. Each device owns
// its settings and its log, so one process can play many devices side by side.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "sim_digest.h"
#include "sim_log.h"
#include "sim_options.h"
#include "sim_tftp.h"

enum class WebState { open, closed, silent, empty };

class Device {
 public:
  Device(const SimOptions& opt, const std::atomic<bool>& stop, SimLog* log = nullptr);
  ~Device();
  const SimOptions& opt() const { return opt_; }
  DigestGuard& digest() { return digest_; }
  const std::atomic<bool>& stop() const { return stop_; }
  SimLog* log() const { return log_; }
  int listen_fd = -1;  // the web server's listening socket while it is up (sim_web)

  WebState web_state();          // also finishes a reflash whose time is up
  std::string software();
  bool in_recovery();
  // Starts the fetch on its own thread; false (and nothing started) when one already ran
  // or runs.
  bool start_fetch(const FetchRequest& req);
  bool had_good_transfer();
  void join();

 private:
  void fetch_body(FetchRequest req);

  const SimOptions opt_;
  const std::atomic<bool>& stop_;
  SimLog* log_;
  DigestGuard digest_;
  std::mutex m_;
  std::string software_;
  bool recovery_ = false;
  bool web_up_ = true;
  AfterReflash after_ = AfterReflash::normal;
  bool reflashing_ = false;
  double reflash_end_ = 0;
  std::string pending_version_;
  bool fetch_busy_ = false;
  bool good_transfer_ = false;
  std::thread fetch_;
};
