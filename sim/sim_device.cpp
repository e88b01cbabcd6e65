/*
 * Holds one simulated device's state behind m_: a good TFTP fetch, run on fetch_ by start_fetch,
 * begins a reflash, and web_state, polled by the web server, finishes it lazily once reflash_end_
 * has passed by switching the version, leaving recovery and applying the after-reflash behaviour.
 * start_fetch lets only one fetch run at a time, and fetch_body clears fetch_busy_ when its
 * transfer ends.
 */
#include "sim_device.h"

#include "sim_log.h"

Device::Device(const SimOptions& opt, const std::atomic<bool>& stop, SimLog* log)
    : opt_(opt), stop_(stop), log_(log), digest_(opt_), software_(opt.software) {
  // A device in recovery mode has no working firmware and so no web server, until a
  // recovery transfer has been written.
  recovery_ = opt.recovery;
  web_up_ = !opt.recovery;
}

// Joining here keeps a running fetch thread from outliving the Device whose members it uses.
Device::~Device() { join(); }

void Device::join() {
  if (fetch_.joinable()) fetch_.join();
}

WebState Device::web_state() {
  std::lock_guard<std::mutex> lock(m_);
  // Nothing else ends a reflash: it completes on the first web_state call made after reflash_end_.
  if (reflashing_) {
    if (sim_now_ms() < reflash_end_) return WebState::closed;
    reflashing_ = false;
    software_ = pending_version_;
    web_up_ = true;
    recovery_ = false;
    after_ = opt_.after_reflash;
    // A new nonce after a reflash makes credentials from before it no longer match.
    digest_.new_nonce();
    Ev("reflash_done").s("software", software_).emit();
  }
  if (!web_up_) return WebState::closed;
  switch (after_) {
    case AfterReflash::silent: return WebState::silent;
    case AfterReflash::refuse: return WebState::closed;
    case AfterReflash::empty: return WebState::empty;
    default: return WebState::open;
  }
}

std::string Device::software() {
  std::lock_guard<std::mutex> lock(m_);
  return software_;
}

bool Device::in_recovery() {
  std::lock_guard<std::mutex> lock(m_);
  return recovery_ && !reflashing_;
}

bool Device::had_good_transfer() {
  std::lock_guard<std::mutex> lock(m_);
  return good_transfer_;
}

bool Device::start_fetch(const FetchRequest& req) {
  std::lock_guard<std::mutex> lock(m_);
  if (fetch_busy_) return false;
  fetch_busy_ = true;
  // The previous fetch has finished, since fetch_busy_ was false, but it must still be joined:
  // assigning to a joinable std::thread terminates the program.
  if (fetch_.joinable()) fetch_.join();
  fetch_ = std::thread(&Device::fetch_body, this, req);
  return true;
}

void Device::fetch_body(FetchRequest req) {
  sim_log_bind(log_);
  FetchResult r = tftp_fetch(req, opt_, stop_);
  std::lock_guard<std::mutex> lock(m_);
  if (r.good) {
    good_transfer_ = true;
    reflashing_ = true;
    reflash_end_ = sim_now_ms() + opt_.reflash_ms;
    // A configured new_version overrides the version the transfer reported.
    pending_version_ = opt_.new_version.empty() ? r.version : opt_.new_version;
    Ev("reflash_start").i("reflash_ms", opt_.reflash_ms).s("new_version", pending_version_).emit();
  }
  // One transfer per upgrade command; after a reflash the device takes a new command (the
  // two-image upgrade sends two).
  fetch_busy_ = false;
}
