// JSON-lines event log of the simulated device.
// Every line is one object with "event" and "t_ms" (milliseconds since start, monotonic,
// three decimals). Lines are written whole and flushed at once, from any thread, so a test
// can read the file while qoxsim runs. check_failed() records a failed check: it logs a
// "check_failed" event and makes qoxsim exit with status 1 at the end.
//
// With several simulated devices in one process each device has a log of its own: a
// thread that works for a device binds that device's log (sim_log_bind), and every event
// and failed check of that thread goes there; other threads use the process log.
#pragma once
#include <cstddef>
#include <string>

bool sim_log_open(const std::string& path);  // "" or "-": stderr / stdout

struct SimLog;
SimLog* sim_log_create(const std::string& path);  // nullptr when it cannot be written
void sim_log_bind(SimLog* log);                   // for this thread; nullptr: process log
int sim_log_checks_failed(const SimLog* log);     // failed checks of that device
void sim_log_close(SimLog* log);                  // once no thread writes to it any more
double sim_now_ms();                           // since start, monotonic
// A CLOCK_MONOTONIC reading in ms on the same scale as sim_now_ms().
double sim_ms_from_monotonic(double monotonic_ms);

class Ev {
 public:
  explicit Ev(const char* name);
  Ev& s(const char* key, const std::string& value);
  Ev& raw(const char* key, const void* bytes, size_t len);  // JSON-escaped byte string
  Ev& i(const char* key, long long value);
  Ev& d(const char* key, double value);
  Ev& b(const char* key, bool value);
  void emit();

 private:
  std::string line_;
};

std::string json_escape(const void* bytes, size_t len);
void check_failed(const std::string& what, const std::string& detail);
int checks_failed();  // of the whole process
