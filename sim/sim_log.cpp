/*
 * Keeps one process log and any number of device logs, each a FILE with its own mutex and
 * failed-check counter. Ev collects a JSON object as text through chained calls. emit writes it to
 * the log the calling thread bound with sim_log_bind, or else to the process log. Failed checks
 * are counted per log and for the whole process.
 */
#include "sim_log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

struct SimLog {
  std::mutex mutex;
  // Starts as stderr, so events logged before sim_log_open still go somewhere.
  FILE* out = stderr;
  std::atomic<int> failed{0};
};

namespace {
SimLog g_process;
// Counts every failed check in the process, on top of the per-log counters.
std::atomic<int> g_failed{0};
// Thread-local, so binding a device log affects only the calling thread; null means the process
// log.
thread_local SimLog* t_log = nullptr;
// Taken at static initialisation; it is the zero point of every t_ms.
const auto g_start = std::chrono::steady_clock::now();

SimLog& current() { return t_log ? *t_log : g_process; }
}  // namespace

bool sim_log_open(const std::string& path) {
  if (path.empty()) { g_process.out = stderr; return true; }
  if (path == "-") { g_process.out = stdout; return true; }
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  g_process.out = f;
  return true;
}

SimLog* sim_log_create(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return nullptr;
  // The caller owns it until sim_log_close, which closes the file and frees it.
  SimLog* log = new SimLog;  // until sim_log_close
  log->out = f;
  return log;
}

void sim_log_bind(SimLog* log) { t_log = log; }

void sim_log_close(SimLog* log) {
  if (!log) return;
  std::fclose(log->out);
  delete log;
}

// Null asks for the process log's own counter. That counter holds the failed checks of threads
// that had no device log bound.
int sim_log_checks_failed(const SimLog* log) { return log ? log->failed.load() : g_process.failed.load(); }

double sim_now_ms() {
  auto d = std::chrono::steady_clock::now() - g_start;
  return std::chrono::duration<double, std::milli>(d).count();
}

double sim_ms_from_monotonic(double monotonic_ms) {
  // steady_clock is CLOCK_MONOTONIC on Linux.
  double start = std::chrono::duration<double, std::milli>(g_start.time_since_epoch()).count();
  // Subtracting the monotonic value of g_start puts an absolute reading on the sim_now_ms scale: a
  // reading 2500 ms after start gives 2500.
  return monotonic_ms - start;
}

// Bytes above 0x7f are written as \u00XX so that every line stays valid UTF-8 and a reader
// gets each byte back as one code point.
std::string json_escape(const void* bytes, size_t len) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  std::string out;
  out.reserve(len + 8);
  for (size_t k = 0; k < len; ++k) {
    unsigned char c = p[k];
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

Ev::Ev(const char* name) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", sim_now_ms());
  // The object is left open. Every field appends ,"key":value, and emit adds the closing brace.
  line_ = std::string("{\"event\":\"") + name + "\",\"t_ms\":" + buf;
}

Ev& Ev::s(const char* key, const std::string& value) {
  return raw(key, value.data(), value.size());
}

Ev& Ev::raw(const char* key, const void* bytes, size_t len) {
  line_ += std::string(",\"") + key + "\":\"" + json_escape(bytes, len) + "\"";
  return *this;
}

Ev& Ev::i(const char* key, long long value) {
  line_ += std::string(",\"") + key + "\":" + std::to_string(value);
  return *this;
}

Ev& Ev::d(const char* key, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", value);
  line_ += std::string(",\"") + key + "\":" + buf;
  return *this;
}

Ev& Ev::b(const char* key, bool value) {
  line_ += std::string(",\"") + key + "\":" + (value ? "true" : "false");
  return *this;
}

void Ev::emit() {
  SimLog& log = current();
  // The lock belongs to the log, so whole lines never interleave within one file, while devices
  // write to their own files in parallel.
  std::lock_guard<std::mutex> lock(log.mutex);
  std::fputs(line_.c_str(), log.out);
  std::fputs("}\n", log.out);
  // Flushed after every line so that a reader of the file sees complete events as they happen.
  std::fflush(log.out);
}

void check_failed(const std::string& what, const std::string& detail) {
  g_failed++;
  // When no device log is bound, current() is the process log, so its counter rises as well.
  current().failed++;
  Ev("check_failed").s("check", what).s("detail", detail).emit();
}

int checks_failed() { return g_failed.load(); }
