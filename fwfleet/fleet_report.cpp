// Tables and JSON lines about devices (see fleet_report.h).
#include "fleet_report.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "fleet_judge.h"

int json_escape(const char* text, char* out, int size) {
  if (size <= 0) return 0;
  int n = 0;
  for (const unsigned char* p = (const unsigned char*)text; *p != '\0'; p++) {
    char piece[8];
    int length;
    if (*p == '"' || *p == '\\') {
      piece[0] = '\\';
      piece[1] = (char)*p;
      length = 2;
    } else if (*p < 0x20 || *p > 0x7e) {
      length = snprintf(piece, sizeof piece, "\\u%04x", *p);
    } else {
      piece[0] = (char)*p;
      length = 1;
    }
    // Stopping before a piece that would not fit keeps room for the NUL and ends the output on a
    // whole character or escape; every byte after it is dropped as well.
    if (n + length >= size) break;  // never half an escape
    memcpy(out + n, piece, (size_t)length);
    n += length;
  }
  out[n] = '\0';
  return n;
}

// Appends formatted text at out[*n], bounded by size.
static void add(char* out, int size, int* n, const char* format, ...) {
  // *n is the running length, so once the buffer is full every further call does nothing.
  if (*n >= size - 1) return;
  va_list args;
  va_start(args, format);
  int wrote = vsnprintf(out + *n, (size_t)(size - *n), format, args);
  va_end(args);
  // vsnprintf reports the length it wanted, so the count is clamped to what was written: with size
  // 10, *n 5 and 8 wanted, *n becomes 9, the index of the NUL.
  if (wrote > 0) *n += wrote < size - *n ? wrote : size - *n - 1;
}

// Appends "name":"escaped value".
static void add_string(char* out, int size, int* n, const char* name, const char* value) {
  // Has room for 160 source bytes even if each one expands to six characters; json_escape cuts any
  // longer text to fit.
  char escaped[6 * 160 + 1];  // the longest text: a message
  json_escape(value, escaped, (int)sizeof escaped);
  // Every member but the first needs a leading comma; with only "{" written *n is 1, so the first
  // member goes without one.
  add(out, size, n, "%s\"%s\":\"%s\"", *n > 1 ? "," : "", name, escaped);
}

// Maps compare_versions' results 1, 0 and -1 to text; any other result gives "?".
const char* image_newer_text(const char* image_version, const char* device_version) {
  switch (compare_versions(image_version, device_version)) {
    case 1: return "yes";
    case 0: return "no";
    case -1: return "older";
    default: return "?";
  }
}

// A cell of the tables: the text cut to its width, '-' when empty.
static const char* cell(const char* text) { return text[0] != '\0' ? text : "-"; }

// The column widths match the row format below, so the header and the rows line up.
int format_status_header(char* out, int size) {
  return snprintf(out, (size_t)size, "%-15s  %-14s  %-12s  %-14s  %-16s  %-10s  %s",
                  "ADDRESS", "PRODUCT", "MAC", "SERIAL", "SOFTWARE", "HARDWARE", "NEWER IMAGE");
}

int format_status_row(const FleetDevice* d, const char* image_version, char* out, int size) {
  // A device that did not answer gets only its target and one message in place of the columns.
  if (d->outcome != OUTCOME_SUCCESS)
    return snprintf(out, (size_t)size, "%-15s  %s", d->target,
                    d->outcome == OUTCOME_NOT_STARTED ? "not asked (interrupted)" : d->message);
  const DeviceInfo* i = &d->before;
  // Each precision cuts a long value to its column, e.g. %-14.14s keeps at most 14 characters, so
  // one long product name cannot shift the later columns; cell puts '-' in place of an empty text.
  return snprintf(out, (size_t)size, "%-15s  %-14.14s  %-12.17s  %-14.19s  %-16.20s  %-10.10s  %s",
                  d->target, cell(i->product_name), cell(i->mac_address), cell(i->serial_number),
                  cell(i->software_version), cell(i->hardware_version),
                  image_newer_text(image_version, i->software_version));
}

int format_status_json(const FleetDevice* d, const char* image_version, char* out, int size) {
  int n = 0;
  add(out, size, &n, "{");
  add_string(out, size, &n, "address", d->target);
  bool answered = d->outcome == OUTCOME_SUCCESS;
  add(out, size, &n, ",\"answered\":%s", answered ? "true" : "false");
  if (answered) {
    add_string(out, size, &n, "product", d->before.product_name);
    add_string(out, size, &n, "mac", d->before.mac_address);
    add_string(out, size, &n, "serial", d->before.serial_number);
    add_string(out, size, &n, "software", d->before.software_version);
    add_string(out, size, &n, "hardware", d->before.hardware_version);
  }
  add_string(out, size, &n, "image_version", image_version);
  // -2 marks a device that did not answer, and it is written as JSON null instead of true or
  // false.
  int order = answered ? compare_versions(image_version, d->before.software_version) : -2;
  add(out, size, &n, ",\"image_newer\":%s", order == -2 ? "null" : order == 1 ? "true" : "false");
  add_string(out, size, &n, "message",
             d->outcome == OUTCOME_NOT_STARTED ? "not asked (interrupted)" : d->message);
  add(out, size, &n, "}");
  return n;
}

int format_summary_header(char* out, int size) {
  return snprintf(out, (size_t)size, "%-19s  %-11s  %-16s  %-16s  %8s  %s", "DEVICE", "OUTCOME",
                  "BEFORE", "AFTER", "SECONDS", "MESSAGE");
}

int format_summary_row(const FleetDevice* d, char* out, int size) {
  return snprintf(out, (size_t)size, "%-19s  %-11s  %-16.20s  %-16.20s  %8.1f  %s", d->target,
                  fleet_outcome_name(d->outcome), cell(d->before.software_version),
                  d->outcome == OUTCOME_SUCCESS ? cell(d->after.software_version) : "-",
                  d->total_ms / 1000.0, d->message);
}

int format_report_json(const FleetDevice* d, char* out, int size) {
  int n = 0;
  add(out, size, &n, "{");
  add_string(out, size, &n, "device", d->target);
  char address[16] = "";
  if (d->address != 0)
    snprintf(address, sizeof address, "%u.%u.%u.%u", d->address >> 24, (d->address >> 16) & 255,
             (d->address >> 8) & 255, d->address & 255);
  add_string(out, size, &n, "address", address);
  add_string(out, size, &n, "outcome", fleet_outcome_name(d->outcome));
  add_string(out, size, &n, "message", d->message);
  add_string(out, size, &n, "product", d->before.product_name);
  add_string(out, size, &n, "serial", d->before.serial_number);
  add_string(out, size, &n, "version_before", d->before.software_version);
  add_string(out, size, &n, "version_after",
             d->outcome == OUTCOME_SUCCESS ? d->after.software_version : "");
  // A relaxed load reads the atomic byte count without ordering it against the other fields.
  add(out, size, &n, ",\"bytes\":%u,\"image_size\":%u,\"transfer_ms\":%u,\"total_ms\":%u}",
      d->bytes.load(std::memory_order_relaxed), d->image_size, d->transfer_ms, d->total_ms);
  return n;
}

const char* fleet_phase_name(FleetPhase phase) {
  static const char* const kNames[] = {"queued", "status", "command", "waiting for request",
                                       "transfer", "reflash", "poll", "locate", "done"};
  // The cast turns a negative phase into a large number, so any value outside the table's nine
  // names yields "?" instead of reading past the table.
  return (unsigned)phase < sizeof kNames / sizeof kNames[0] ? kNames[phase] : "?";
}

const char* fleet_outcome_name(FleetOutcome outcome) {
  switch (outcome) {
    case OUTCOME_SUCCESS: return "success";
    case OUTCOME_FAILED: return "failed";
    case OUTCOME_NOT_STARTED: return "not_started";
    // Any outcome not named above reads "unfinished".
    default: return "unfinished";
  }
}
