// fwfleet's command line, read into FleetOptions without touching the network or files.
//
//   fwfleet status  ADDR... [--from FILE] [--json] [options]
//   fwfleet upgrade ADDR... [--from FILE] [--yes] [--jobs N] [--report FILE] [options]
//   fwfleet recover SERIAL... [--from FILE] [--report FILE] [options]
//   options: --user NAME, --password-file FILE, --image FILE, --local-address A
//
// parse_fleet_options keeps pointers into argv (alive for the run); targets named on the
// command line are listed in `targets`, in order. A bad line gives FLEET_USAGE and a
// message in `error` (the caller prints it and exits 2). Targets read from --from are
// added later by add_target_lines, which also checks each one.
#pragma once
#include <stdint.h>

enum { FLEET_MAX_DEVICES = 1000, FLEET_TARGET_SIZE = 64, FLEET_DEFAULT_JOBS = 8,
       FLEET_MAX_JOBS = 64, FLEET_SERIAL_MAX = 19 };

enum FleetCommand { FLEET_STATUS, FLEET_UPGRADE, FLEET_RECOVER, FLEET_HELP, FLEET_VERSION };

struct FleetOptions {
  FleetCommand command;
  const char* user;           // "admin" unless --user
  const char* password_file;  // null: FWFLEET_PASSWORD, else asked once
  const char* from_file;
  const char* image_file;     // null: the embedded image
  const char* report_file;
  const char* local_address;  // null: the route's source address per device
  int jobs;
  bool json;
  bool yes;
  int target_count;
  const char* targets[FLEET_MAX_DEVICES];
};

enum FleetParseResult { FLEET_PARSED, FLEET_USAGE };

FleetParseResult parse_fleet_options(int argc, const char* const* argv, FleetOptions* options,
                                     char* error, int error_size);

// A device address as fwfleet takes it: four decimal numbers 0..255 separated by dots,
// nothing else, not 0.0.0.0. Host order into *address; false when malformed.
bool parse_device_address(const char* text, uint32_t* address);

// A serial number as fwrescue sends it: at most 19 characters, letters upper-cased,
// not empty. Writes it into out (20 bytes); false when empty or too long.
bool normalise_serial(const char* text, char out[FLEET_SERIAL_MAX + 1]);

// The lines of a --from file: one target per line, blanks around it ignored, '#' starts
// a comment, empty lines skipped. Each target is stored into targets[*count] (a row of
// FLEET_TARGET_SIZE bytes) until FLEET_MAX_DEVICES; returns false with a message naming
// the line when a target is too long or the list is full.
bool add_target_lines(const char* text, char (*targets)[FLEET_TARGET_SIZE], int* count,
                      char* error, int error_size);
