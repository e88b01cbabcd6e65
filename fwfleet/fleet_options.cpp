// Reading fwfleet's command line and its --from files; nothing here does I/O.
#include "fleet_options.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Formats the message into the caller's buffer, cut to `size` by snprintf, and returns
// FLEET_USAGE, so each check can end the parse with a single return statement.
static FleetParseResult usage(char* error, int size, const char* format, const char* what) {
  snprintf(error, (size_t)size, format, what);
  return FLEET_USAGE;
}

// Options that take a value, and where it goes.
static const char** value_slot(const char* flag, FleetOptions* o) {
  // Returns the address of the field, so the caller stores argv's pointer there directly; null
  // means the flag takes no value, which the caller reports as an unknown option.
  if (strcmp(flag, "--user") == 0) return &o->user;
  if (strcmp(flag, "--password-file") == 0) return &o->password_file;
  if (strcmp(flag, "--from") == 0) return &o->from_file;
  if (strcmp(flag, "--image") == 0) return &o->image_file;
  if (strcmp(flag, "--report") == 0) return &o->report_file;
  if (strcmp(flag, "--local-address") == 0) return &o->local_address;
  return nullptr;
}

// Accepts only a plain decimal from 1 to FLEET_MAX_JOBS. The first-character test refuses the sign
// and leading blanks that strtol would take, and the end test refuses trailing text, so "8" passes
// while "+8", " 8" and "8x" fail.
static bool parse_jobs(const char* text, int* jobs) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  char* end = nullptr;
  long value = strtol(text, &end, 10);
  if (*end != '\0' || value < 1 || value > FLEET_MAX_JOBS) return false;
  *jobs = (int)value;
  return true;
}

FleetParseResult parse_fleet_options(int argc, const char* const* argv, FleetOptions* o,
                                     char* error, int size) {
  // Every field starts zeroed, so any option that is not given reads as null, false or zero; only
  // the user and the job count get defaults.
  memset(o, 0, sizeof *o);
  o->user = "admin";
  o->jobs = FLEET_DEFAULT_JOBS;
  error[0] = '\0';
  if (argc < 2) return usage(error, size, "%s", "no command given (status, upgrade or recover)");
  const char* command = argv[1];
  if (strcmp(command, "status") == 0) o->command = FLEET_STATUS;
  else if (strcmp(command, "upgrade") == 0) o->command = FLEET_UPGRADE;
  else if (strcmp(command, "recover") == 0) o->command = FLEET_RECOVER;
  else if (strcmp(command, "--help") == 0 || strcmp(command, "-h") == 0) o->command = FLEET_HELP;
  else if (strcmp(command, "--version") == 0) o->command = FLEET_VERSION;
  else return usage(error, size, "unknown command '%s'", command);
  // Help and version must stand alone; any word after them is a usage error.
  if (o->command == FLEET_HELP || o->command == FLEET_VERSION) {
    if (argc > 2) return usage(error, size, "'%s' takes no arguments", command);
    return FLEET_PARSED;
  }

  bool options_end = false;
  for (int i = 2; i < argc; i++) {
    const char* arg = argv[i];
    // A lone "-", and every word after "--", is a target rather than an option.
    if (!options_end && arg[0] == '-' && arg[1] != '\0') {
      if (strcmp(arg, "--") == 0) { options_end = true; continue; }
      // Help anywhere after the command wins at once, and the words after it are not checked.
      if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) { o->command = FLEET_HELP; return FLEET_PARSED; }
      if (strcmp(arg, "--json") == 0) {
        if (o->command != FLEET_STATUS) return usage(error, size, "%s is an option of status", arg);
        o->json = true;
        continue;
      }
      if (strcmp(arg, "--yes") == 0 || strcmp(arg, "-y") == 0) {
        if (o->command != FLEET_UPGRADE) return usage(error, size, "%s is an option of upgrade", arg);
        o->yes = true;
        continue;
      }
      if (strcmp(arg, "--jobs") == 0 || strcmp(arg, "-j") == 0) {
        // The value must be the next word, and it is consumed only once parse_jobs accepts it.
        if (i + 1 >= argc || !parse_jobs(argv[i + 1], &o->jobs))
          return usage(error, size, "%s needs a number from 1 to 64", arg);
        i++;
        continue;
      }
      if (strcmp(arg, "--password") == 0)
        return usage(error, size, "%s: the password is never taken from the command line "
                                  "(use --password-file FILE or FWFLEET_PASSWORD)", arg);
      const char** slot = value_slot(arg, o);
      if (slot == nullptr) return usage(error, size, "unknown option '%s'", arg);
      // An empty next word counts as a missing value, so an empty --user is refused rather than
      // stored.
      if (i + 1 >= argc || argv[i + 1][0] == '\0') return usage(error, size, "%s needs a value", arg);
      if (slot == &o->report_file && o->command == FLEET_STATUS)
        return usage(error, size, "%s is an option of upgrade and recover", arg);
      *slot = argv[++i];
      continue;
    }
    // The message names the limit as fixed text; the first target past FLEET_MAX_DEVICES ends the
    // parse.
    if (o->target_count >= FLEET_MAX_DEVICES)
      return usage(error, size, "more than %s devices", "1000");
    o->targets[o->target_count++] = arg;
  }
  // The address is parsed here only to validate the text; the parsed value is thrown away.
  uint32_t ignored;
  if (o->local_address != nullptr && !parse_device_address(o->local_address, &ignored))
    return usage(error, size, "--local-address: '%s' is no IPv4 address", o->local_address);
  for (int i = 0; i < o->target_count; i++) {
    char serial[FLEET_SERIAL_MAX + 1];
    // Targets are checked only after the whole line is read, so the command decides the rule:
    // serials for recover, addresses otherwise.
    if (o->command == FLEET_RECOVER ? !normalise_serial(o->targets[i], serial)
                                    : !parse_device_address(o->targets[i], &ignored))
      return usage(error, size,
                   o->command == FLEET_RECOVER ? "'%s' is no serial number (1 to 19 characters)"
                                               : "Invalid IP Address: '%s'",
                   o->targets[i]);
  }
  // A --from file may supply every target, so an empty list is an error only when no such file is
  // given.
  if (o->target_count == 0 && o->from_file == nullptr)
    return usage(error, size, "%s", o->command == FLEET_RECOVER ? "no serial number given"
                                                                : "no device address given");
  return FLEET_PARSED;
}

bool parse_device_address(const char* text, uint32_t* address) {
  uint32_t value = 0;
  const char* p = text;
  for (int part = 0; part < 4; part++) {
    if (part > 0 && *p++ != '.') return false;
    int digits = 0;
    unsigned number = 0;
    while (*p >= '0' && *p <= '9') {
      if (++digits > 3) return false;
      number = number * 10 + (unsigned)(*p++ - '0');
    }
    if (digits == 0 || number > 255) return false;
    value = value << 8 | number;
  }
  if (*p != '\0' || value == 0) return false;
  *address = value;
  return true;
}

bool normalise_serial(const char* text, char out[FLEET_SERIAL_MAX + 1]) {
  size_t n = strlen(text);
  if (n == 0 || n > FLEET_SERIAL_MAX) return false;
  // Running to i == n copies the terminating NUL as well; only a to z change, and every other byte
  // passes as it is.
  for (size_t i = 0; i <= n; i++) {
    char c = text[i];
    out[i] = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
  }
  return true;
}

bool add_target_lines(const char* text, char (*targets)[FLEET_TARGET_SIZE], int* count,
                      char* error, int size) {
  int line = 0;
  const char* p = text;
  // Each pass handles one line, and the last line needs no newline.
  while (*p != '\0') {
    line++;
    const char* end = p + strcspn(p, "\n");
    // The search is bounded by this line's end, so a '#' on a later line is not found here.
    const char* hash = (const char*)memchr(p, '#', (size_t)(end - p));
    const char* stop = hash != nullptr ? hash : end;
    while (p < stop && (*p == ' ' || *p == '\t' || *p == '\r')) p++;
    while (stop > p && (stop[-1] == ' ' || stop[-1] == '\t' || stop[-1] == '\r')) stop--;
    int length = (int)(stop - p);
    if (length > 0) {
      // A row holds FLEET_TARGET_SIZE bytes including the NUL, so 63 characters is the longest
      // entry.
      if (length >= FLEET_TARGET_SIZE) {
        snprintf(error, (size_t)size, "line %d: entry longer than %d characters", line,
                 FLEET_TARGET_SIZE - 1);
        return false;
      }
      // *count may start above zero, and the limit applies to the total count, not to this file
      // alone.
      if (*count >= FLEET_MAX_DEVICES) {
        snprintf(error, (size_t)size, "line %d: more than %d devices", line, FLEET_MAX_DEVICES);
        return false;
      }
      memcpy(targets[*count], p, (size_t)length);
      targets[*count][length] = '\0';
      (*count)++;
    }
    // Stepping past the newline, or staying on the final NUL, makes the loop end after the last
    // line.
    p = *end == '\n' ? end + 1 : end;
  }
  return true;
}
