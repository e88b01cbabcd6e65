// fwfleet: the dialog programs' exchanges for many devices, from the command line.
//
// Workers: --jobs threads, each taking the next device that needs one: a device whose
// reflash wait is over before a new one, so the waits of many devices overlap and a
// worker is only busy while something crosses the wire. Ctrl-C: no new device is
// started; devices already told to upgrade are seen through (a second Ctrl-C gives up
// only the waits for a device's first TFTP request).
#include "fleet_main.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "fleet_exchange.h"
#include "fleet_recovery.h"
#include "fleet_report.h"
#include "../fwpush/model_table.h"
#include "../fwrescue/model_table.h"
#include "../platform/clock.h"
#include "../platform/console.h"
#include "../platform/net.h"
#include "../platform/resource.h"
#include "../platform/thread.h"

#ifndef FW_PROJECT_VERSION
#define FW_PROJECT_VERSION "1.0.0"
#endif

// MAX_IMAGE_SIZE is 65,535 full 512-byte blocks plus a final shorter block, the limit named in
// load_image's error. FLEET_FIRMWARE_ID is the id passed to load_firmware_image. WORKER_IDLE_MS
// caps how long an idle worker sleeps between scans, and DISPLAY_MS is the interval between live
// redraws.
enum { FLEET_FIRMWARE_ID = 726, MAX_IMAGE_SIZE = 65535u * 512u + 511u,
       FROM_FILE_MAX = 256 * 1024, WORKER_IDLE_MS = 50, DISPLAY_MS = 250 };

// The run state and the device records are globals shared by every worker thread. Fields that
// several threads touch are atomics (step, phase, bytes, password_state).
static FleetOptions g_options;
static FleetRun g_run;
static FleetDevice g_devices[FLEET_MAX_DEVICES];
static char g_from_targets[FLEET_MAX_DEVICES][FLEET_TARGET_SIZE];
// g_from_text has one extra byte so the text read from --from can be terminated at index n.
static char g_from_text[FROM_FILE_MAX + 1];
// Holds the --image file for the whole run, because g_run.image is filled from it and is served
// from it.
static unsigned char g_image_file[MAX_IMAGE_SIZE];
// One reply buffer per worker, never per device.
static char g_buffers[FLEET_MAX_JOBS][FLEET_REPLY_LIMIT + 1];

static const char kHelp[] =
    "Usage: fwfleet status  ADDRESS... [--json]\n"
    "       fwfleet upgrade ADDRESS... [--yes] [--jobs N] [--report FILE]\n"
    "       fwfleet recover SERIAL...  [--report FILE]\n"
    "Reads, upgrades or recovers many QOX devices with the firmware image this program\n"
    "carries, each exactly as fwpush (upgrade) or fwrescue (recovery) would.\n"
    "\n"
    "  status         read each device's status page; a table (or --json, one object per\n"
    "                 line) with product, MAC, serial, versions and whether the image is newer\n"
    "  upgrade        status, model check (a device of another model is refused), upgrade\n"
    "                 command, the image by TFTP, the reflash wait, the check of the version;\n"
    "                 without --yes it shows the table and asks once for the whole fleet\n"
    "  recover        find each device in recovery mode by its serial number over the\n"
    "                 multicast group 234.4.8.10 and revive it (one after the other)\n"
    "\n"
    "  --from FILE          more addresses (serials), one per line, '#' starts a comment\n"
    "  --jobs N             devices served at once (1..64, default 8); each gets its own\n"
    "                       TFTP port from 69 upwards\n"
    "  --user NAME          user name for devices that ask for a login (default admin)\n"
    "  --password-file FILE the password, first line of FILE; otherwise FWFLEET_PASSWORD,\n"
    "                       otherwise asked once (without echo) when a device asks\n"
    "  --image FILE         serve FILE instead of the embedded image (same header checks)\n"
    "  --local-address A    the PC's address the devices fetch from (default: the one the\n"
    "                       system routes through towards each device)\n"
    "  --report FILE        one JSON line per device: outcome, versions, durations, message\n"
    "  --help, --version\n"
    "\n"
    "Progress goes to stderr (live lines on a terminal), tables and JSON to stdout.\n"
    "Ctrl-C starts no further device and sees the running ones through; a second one also\n"
    "stops waiting for devices that have not yet asked for the image.\n"
    "Exit status: 0 every device succeeded, 1 some did not, 2 usage error.\n";

// Nothing is written while live lines are shown, because the redraw would overwrite it. Each
// message is formatted first and written with one fputs call, and is cut to FLEET_LINE_MAX.
void fleet_log(const FleetRun* run, const FleetDevice* device, const char* text) {
  if (run->live) return;
  char line[FLEET_LINE_MAX];
  snprintf(line, sizeof line, "%s: %s\n", device->target, text);
  fputs(line, stderr);
}

// The first caller to swap UNKNOWN for ASKING prompts, at most once per run. When the password
// came from a file or the environment the state is already KNOWN, so the swap fails and the stored
// text is copied. Without a terminal on stdin, or when the answer is empty, the state becomes NONE
// and every later call returns false without asking again.
bool fleet_password(FleetRun* run, char* out, int size) {
  int expected = PASSWORD_UNKNOWN;
  if (run->password_state.compare_exchange_strong(expected, PASSWORD_ASKING)) {
    bool known = false;
    if (run->may_ask_password) {
      char prompt[192];
      snprintf(prompt, sizeof prompt, "\nPassword of user %s for the devices that ask: ",
               run->options->user);
      known = console_read_secret(prompt, run->password, (int)sizeof run->password) > 0;
    }
    // The release store pairs with the acquire loads below, so the password text is complete
    // before any worker sees KNOWN.
    run->password_state.store(known ? PASSWORD_KNOWN : PASSWORD_NONE, std::memory_order_release);
  }
  // Bounded by the person typing; every other worker waits for that one answer.
  while (run->password_state.load(std::memory_order_acquire) == PASSWORD_ASKING) sleep_ms(20);
  if (run->password_state.load(std::memory_order_acquire) != PASSWORD_KNOWN) return false;
  snprintf(out, (size_t)size, "%s", run->password);
  return true;
}

// --- workers ---------------------------------------------------------------------------

enum WorkKind { WORK_STATUS, WORK_UPGRADE };
// The kind is fixed for one run_workers call, and each slot's worker owns its reply buffer
// g_buffers[i].
struct WorkerSlot {
  FleetWorker worker;
  WorkKind kind;
};
static WorkerSlot g_slots[FLEET_MAX_JOBS];

// Several workers scan the same records at once, and the compare-and-swap lets exactly one of them
// move a device out of `from`.
static bool claim(FleetDevice* d, FleetStep from, FleetStep to) {
  int expected = from;
  return d->step.compare_exchange_strong(expected, to, std::memory_order_acq_rel);
}

// The next device that needs a worker, claimed; null when none does now. *more tells
// whether one may need a worker later (a reflash wait still running), *wait_ms how long
// until the first such wait ends.
static FleetDevice* next_device(bool* more, int* wait_ms) {
  *more = false;
  *wait_ms = WORKER_IDLE_MS;
  // Devices whose reflash wait is over come first, so the second halves of upgrades are not held
  // back behind new devices.
  uint32_t now = clock_ms();
  for (int i = 0; i < g_run.device_count; i++) {
    FleetDevice* d = &g_devices[i];
    if (d->step.load(std::memory_order_acquire) != STEP_REFLASHING) continue;
    // The signed difference of the two 32-bit millisecond values stays correct across a clock
    // wrap. For example, a deadline of 200 taken just before now wrapped to 100 still gives a left
    // of 100.
    int32_t left = (int32_t)(d->reflash_deadline - now);
    if (left <= 0) {
      if (claim(d, STEP_REFLASHING, STEP_SECOND_RUNNING)) return d;
      continue;
    }
    *more = true;
    // wait_ms is the earliest remaining wait, but never more than WORKER_IDLE_MS (50 ms).
    if (left < *wait_ms) *wait_ms = left;
  }
  // After Ctrl-C, every queued device is claimed and finished on the spot as not started, and
  // nothing is returned for it. Devices already past the queue are untouched.
  bool stopping = console_interrupts() > 0;
  for (int i = 0; i < g_run.device_count; i++) {
    FleetDevice* d = &g_devices[i];
    if (d->step.load(std::memory_order_acquire) != STEP_QUEUED) continue;
    if (!stopping) {
      if (claim(d, STEP_QUEUED, STEP_FIRST_RUNNING)) return d;
    } else if (claim(d, STEP_QUEUED, STEP_FIRST_RUNNING)) {
      d->outcome = OUTCOME_NOT_STARTED;
      snprintf(d->message, sizeof d->message, "not started: interrupted");
      // Phase is set before the release store of FINISHED, so a reader that sees FINISHED also
      // sees DONE and the message.
      d->phase.store(PHASE_DONE, std::memory_order_relaxed);
      d->step.store(STEP_FINISHED, std::memory_order_release);
    }
  }
  return nullptr;
}

// The loop ends when nothing can be claimed now and no reflash wait is still running. A device
// another worker is busy with does not keep this worker alive. That worker, once it returns the
// device to REFLASHING, finds it itself on its next scan.
static int worker_body(void* argument) {
  WorkerSlot* slot = static_cast<WorkerSlot*>(argument);
  for (;;) {
    bool more = false;
    int wait_ms = 0;
    FleetDevice* d = next_device(&more, &wait_ms);
    if (d == nullptr) {
      if (!more) return 0;
      sleep_ms((unsigned)(wait_ms > 0 ? wait_ms : 1));
      continue;
    }
    // Read after the claim, the step shows whether this is a new device (FIRST_RUNNING) or a
    // finished reflash wait (SECOND_RUNNING).
    FleetStep held = (FleetStep)d->step.load(std::memory_order_relaxed);
    if (slot->kind == WORK_STATUS) {
      fleet_status(&g_run, d, &slot->worker);
    } else if (held == STEP_FIRST_RUNNING) {
      fleet_upgrade_first(&g_run, d, &slot->worker);
    } else {
      fleet_upgrade_second(&g_run, d, &slot->worker);
    }
    // A device left without an outcome is waiting for its reflash. It goes back to REFLASHING so
    // that any worker can claim it after its deadline.
    d->step.store(d->outcome != OUTCOME_NONE ? STEP_FINISHED : STEP_REFLASHING,
                  std::memory_order_release);
  }
}

// One live line per device on stderr, redrawn in place.
static void draw_live(bool first) {
  // 100 bytes per device. The loop below stops once fewer than 100 bytes remain, so one more row
  // never runs past the end.
  static char screen[FLEET_MAX_DEVICES * 100];
  int n = 0;
  // Moves the cursor up over the previous drawing so that each device's row is rewritten in place.
  // The first drawing, and the first after a message, starts where the cursor is.
  if (!first) n += snprintf(screen + n, sizeof screen - (size_t)n, "\033[%dA", g_run.device_count);
  uint32_t now = clock_ms();
  for (int i = 0; i < g_run.device_count && (size_t)n < sizeof screen - 100; i++) {
    const FleetDevice* d = &g_devices[i];
    FleetPhase phase = (FleetPhase)d->phase.load(std::memory_order_acquire);
    char detail[176] = "";
    if (phase == PHASE_TRANSFER && d->image_size > 0) {
      uint32_t bytes = d->bytes.load(std::memory_order_relaxed);
      // For example, 3,000 of 12,000 bytes shows 25%. The product is taken in 64 bits.
      snprintf(detail, sizeof detail, "%u/%u bytes %3u%%", bytes, d->image_size,
               (unsigned)((uint64_t)bytes * 100 / d->image_size));
    } else if (phase == PHASE_REFLASH && d->step.load(std::memory_order_acquire) == STEP_REFLASHING) {
      int32_t left = (int32_t)(d->reflash_deadline - now);
      // Rounds up to whole seconds: 1,500 ms left shows as 2 s, and an overdue wait shows 0.
      snprintf(detail, sizeof detail, "%d s left", left > 0 ? (left + 999) / 1000 : 0);
    } else if (phase == PHASE_DONE) {
      snprintf(detail, sizeof detail, "%s",
               d->outcome == OUTCOME_SUCCESS ? "ok" : d->message);
    }
    // ESC[K clears what remains of an older, longer row. The detail is cut to 70 characters.
    n += snprintf(screen + n, sizeof screen - (size_t)n, "\033[K%-19s %-20s %.70s\n", d->target,
                  fleet_phase_name(phase), detail);
  }
  fputs(screen, stderr);
  fflush(stderr);
}

// Slots whose thread could not be started hold null and count as ended.
static bool all_ended(thread_handle* threads, int count) {
  for (int i = 0; i < count; i++)
    if (threads[i] != nullptr && !thread_has_ended(threads[i], nullptr)) return false;
  return true;
}

static void run_workers(WorkKind kind) {
  // No more workers than devices, and at least one.
  int jobs = g_options.jobs < g_run.device_count ? g_options.jobs : g_run.device_count;
  if (jobs < 1) jobs = 1;
  thread_handle threads[FLEET_MAX_JOBS];
  int started = 0;
  for (int i = 0; i < jobs; i++) {
    g_slots[i].worker.buffer = g_buffers[i];
    g_slots[i].worker.limit = FLEET_REPLY_LIMIT;
    g_slots[i].kind = kind;
    threads[i] = thread_start(worker_body, &g_slots[i]);
    if (threads[i] != nullptr) started++;
  }
  // Without any thread, the calling thread runs one worker to the end. That means no live display
  // and no interrupt notice in this case.
  if (started == 0) {  // no thread to be had: this one does the work
    worker_body(&g_slots[0]);
    return;
  }
  bool first = true;
  bool told = false;
  while (!all_ended(threads, jobs)) {
    // No redraw while a worker is prompting for the password, which would otherwise overwrite the
    // prompt.
    if (g_run.live && g_run.password_state.load(std::memory_order_acquire) != PASSWORD_ASKING) {
      draw_live(first);
      first = false;
    }
    if (console_interrupts() > 0 && !told) {
      told = true;
      fputs("\nfwfleet: interrupted: no further device is started; running ones are seen "
            "through (Ctrl-C again to stop waiting for download requests)\n", stderr);
      // The next drawing starts below the notice instead of moving up over it.
      first = true;
    }
    sleep_ms(DISPLAY_MS);
  }
  // A last drawing shows each device's final state.
  if (g_run.live) draw_live(first);
}

// Returns every device to the queue and clears what the status pass stored: Digest state, both
// DeviceInfo records, outcome, message, address and transfer counters. The target is kept.
static void reset_devices(void) {
  for (int i = 0; i < g_run.device_count; i++) {
    FleetDevice* d = &g_devices[i];
    char target[FLEET_TARGET_SIZE];
    memcpy(target, d->target, sizeof target);
    memset(&d->digest, 0, sizeof d->digest);
    memset(&d->before, 0, sizeof d->before);
    memset(&d->after, 0, sizeof d->after);
    d->outcome = OUTCOME_NONE;
    d->message[0] = '\0';
    d->address = 0;
    d->silent_retries = 0;
    d->transfer_failed = false;
    d->image_size = 0;
    d->bytes.store(0);
    d->phase.store(PHASE_QUEUED);
    d->step.store(STEP_QUEUED);
  }
}

// --- set-up ----------------------------------------------------------------------------

static int usage_error(const char* message) {
  fprintf(stderr, "fwfleet: %s\nTry 'fwfleet --help'.\n", message);
  return 2;
}

// Reads a whole file into buffer (capacity bytes); -1 when it cannot be read or is larger.
static long read_file(const char* path, unsigned char* buffer, long capacity) {
  // Reads until end of file or until the buffer is full. When it is full, one more fgetc shows
  // whether the file is larger, so a file of exactly `capacity` bytes is accepted.
  FILE* f = fopen(path, "rb");
  if (f == nullptr) return -1;
  long total = 0;
  for (;;) {
    size_t n = fread(buffer + total, 1, (size_t)(capacity - total), f);
    total += (long)n;
    if (n == 0 || total == capacity) break;
  }
  bool larger = total == capacity && fgetc(f) != EOF;
  fclose(f);
  return larger ? -1 : total;
}

static bool load_image(char* error, int size) {
  // Without --image, the image embedded in the build is used.
  if (g_options.image_file == nullptr) {
    if (load_firmware_image(FLEET_FIRMWARE_ID, &g_run.image) == IMAGE_LOADED) return true;
    snprintf(error, (size_t)size, "this build carries no firmware image (use --image FILE)");
    return false;
  }
  long n = read_file(g_options.image_file, g_image_file, (long)sizeof g_image_file);
  if (n < 0) {
    snprintf(error, (size_t)size, "--image %s: cannot be read, or larger than 65,535 TFTP blocks",
             g_options.image_file);
    return false;
  }
  // The build's checks: a whole header, and a version text that ends inside it.
  if (n < IMAGE_HEADER_SIZE ||
      memchr(g_image_file + IMAGE_VERSION_OFFSET, 0, IMAGE_HEADER_SIZE - IMAGE_VERSION_OFFSET) == nullptr) {
    snprintf(error, (size_t)size, "--image %s: not a firmware image (shorter than 128 bytes, or "
             "no version text ending within the header at offset 92)", g_options.image_file);
    return false;
  }
  // Filled only after both header checks have passed.
  fill_firmware_image(g_image_file, (uint32_t)n, &g_run.image);
  if (g_run.image.version[0] == '\0') {
    snprintf(error, (size_t)size, "--image %s: the version text at offset 92 is empty",
             g_options.image_file);
    return false;
  }
  return true;
}

// Recovery uses fwrescue's model table and upgrades use fwpush's. An image that matches no row
// gets the program's fallback reflash wait and UNKNOWN_MODEL_NAME.
static void identify_model(bool recovery) {
  const ModelRow* rows = recovery ? fwrescue_models : fwpush_models;
  int count = recovery ? (int)FWRESCUE_MODEL_COUNT : (int)FWPUSH_MODEL_COUNT;
  g_run.model = match_model(rows, count, g_run.image.header);
  g_run.model_name = g_run.model != nullptr ? g_run.model->name : UNKNOWN_MODEL_NAME;
  g_run.reflash_units = g_run.model != nullptr ? g_run.model->reflash_wait_units
                        : recovery ? (int)FWRESCUE_WAIT_UNKNOWN_MODEL : (int)FWPUSH_WAIT_UNKNOWN_MODEL;
}

// Targets are cut to 63 characters. In recovery the target is replaced by its normalised serial.
// Only the device limit is checked here.
static bool add_device(const char* target) {
  if (g_run.device_count >= FLEET_MAX_DEVICES) return false;
  FleetDevice* d = &g_devices[g_run.device_count++];
  snprintf(d->target, sizeof d->target, "%.63s", target);
  if (g_options.command == FLEET_RECOVER) {
    char serial[FLEET_SERIAL_MAX + 1];
    normalise_serial(target, serial);
    snprintf(d->target, sizeof d->target, "%s", serial);
  }
  return true;
}

static bool collect_devices(char* error, int size) {
  // Command-line targets come first, in their order. Only lines from --from are validated here.
  for (int i = 0; i < g_options.target_count; i++) add_device(g_options.targets[i]);
  if (g_options.from_file == nullptr) return true;
  long n = read_file(g_options.from_file, (unsigned char*)g_from_text, FROM_FILE_MAX);
  if (n < 0) {
    snprintf(error, (size_t)size, "--from %s: cannot be read (or larger than 256 KiB)",
             g_options.from_file);
    return false;
  }
  g_from_text[n] = '\0';
  int count = 0;
  char why[128];
  if (!add_target_lines(g_from_text, g_from_targets, &count, why, (int)sizeof why)) {
    snprintf(error, (size_t)size, "--from %s: %s", g_options.from_file, why);
    return false;
  }
  // Each line must be a device address (status, upgrade) or a serial number (recover), and the
  // first bad line fails the whole run.
  for (int i = 0; i < count; i++) {
    uint32_t address;
    char serial[FLEET_SERIAL_MAX + 1];
    bool good = g_options.command == FLEET_RECOVER ? normalise_serial(g_from_targets[i], serial)
                                                   : parse_device_address(g_from_targets[i], &address);
    if (!good) {
      snprintf(error, (size_t)size, "--from %s: %s '%.63s'", g_options.from_file,
               g_options.command == FLEET_RECOVER ? "not a serial number:" : "Invalid IP Address:",
               g_from_targets[i]);
      return false;
    }
    if (!add_device(g_from_targets[i])) {
      snprintf(error, (size_t)size, "more than %d devices", FLEET_MAX_DEVICES);
      return false;
    }
  }
  // Reached only with --from, when neither the command line nor the file named a device.
  if (g_run.device_count == 0) {
    snprintf(error, (size_t)size, "--from %s: no device listed", g_options.from_file);
    return false;
  }
  return true;
}

// Sources in order: --password-file (its first line, CR/LF removed, at most 127 characters), then
// FWFLEET_PASSWORD. With neither, the state stays as it was, and fleet_password asks when a device
// first wants it.
static bool take_password(char* error, int size) {
  if (g_options.password_file != nullptr) {
    unsigned char text[256];
    // The capacity is one less than the buffer, so text[n] is always inside it.
    long n = read_file(g_options.password_file, text, (long)sizeof text - 1);
    if (n < 0) {
      snprintf(error, (size_t)size, "--password-file %s: cannot be read", g_options.password_file);
      return false;
    }
    text[n] = '\0';
    text[strcspn((char*)text, "\r\n")] = '\0';
    snprintf(g_run.password, sizeof g_run.password, "%.127s", (char*)text);
    g_run.password_state.store(PASSWORD_KNOWN);
    return true;
  }
  const char* from_environment = getenv("FWFLEET_PASSWORD");
  if (from_environment != nullptr) {
    snprintf(g_run.password, sizeof g_run.password, "%s", from_environment);
    g_run.password_state.store(PASSWORD_KNOWN);
  }
  return true;
}

// A faster program clock for the tests' reflash waits; never set in normal use.
static void take_test_clock(void) {
  const char* speed = getenv("FWFLEET_TEST_CLOCK_SPEED");
  if (speed == nullptr) return;
  // Values outside 1..1000, or text that is not a number, leave the clock at normal speed.
  int value = atoi(speed);
  if (value >= 1 && value <= 1000) clock_set_speed((unsigned)value);
}

// --- the commands ----------------------------------------------------------------------

static int exit_status(void) {
  // Any other outcome, including not started, makes the exit status 1.
  for (int i = 0; i < g_run.device_count; i++)
    if (g_devices[i].outcome != OUTCOME_SUCCESS) return 1;
  return 0;
}

static void print_status(bool json) {
  char line[FLEET_LINE_MAX];
  if (!json) {
    format_status_header(line, (int)sizeof line);
    printf("%s\n", line);
  }
  for (int i = 0; i < g_run.device_count; i++) {
    if (json) format_status_json(&g_devices[i], g_run.image.version, line, (int)sizeof line);
    else format_status_row(&g_devices[i], g_run.image.version, line, (int)sizeof line);
    printf("%s\n", line);
  }
  fflush(stdout);
}

// The fclose result counts, because buffered lines may only fail to reach the file when it is
// closed.
static bool write_report(void) {
  if (g_options.report_file == nullptr) return true;
  FILE* f = fopen(g_options.report_file, "w");
  if (f == nullptr) {
    fprintf(stderr, "fwfleet: --report %s: cannot be written\n", g_options.report_file);
    return false;
  }
  char line[FLEET_LINE_MAX];
  for (int i = 0; i < g_run.device_count; i++) {
    format_report_json(&g_devices[i], line, (int)sizeof line);
    fprintf(f, "%s\n", line);
  }
  return fclose(f) == 0;
}

static int summarise(void) {
  char line[FLEET_LINE_MAX];
  format_summary_header(line, (int)sizeof line);
  printf("%s\n", line);
  int succeeded = 0;
  for (int i = 0; i < g_run.device_count; i++) {
    format_summary_row(&g_devices[i], line, (int)sizeof line);
    printf("%s\n", line);
    if (g_devices[i].outcome == OUTCOME_SUCCESS) succeeded++;
  }
  printf("%d of %d succeeded\n", succeeded, g_run.device_count);
  fflush(stdout);
  bool reported = write_report();
  int status = exit_status();
  // A report that could not be written turns a status of 0 into 1.
  return status == 0 && !reported ? 1 : status;
}

// Without --yes: the status table, then one question for the whole fleet.
static bool confirm_upgrade(void) {
  // The status pass fills each device's `before`, so the table shows versions and the count below
  // knows who answered.
  run_workers(WORK_STATUS);
  print_status(false);
  int answered = 0;
  for (int i = 0; i < g_run.device_count; i++)
    if (g_devices[i].outcome == OUTCOME_SUCCESS) answered++;
  // No question is asked when no device answered or Ctrl-C came during the status pass. Only an
  // answer beginning with y or Y means yes, and end of input means no.
  if (answered == 0 || console_interrupts() > 0) return false;
  fprintf(stderr, "Upgrade %d device%s to %s version %s? [y/N] ", answered,
          answered == 1 ? "" : "s", g_run.model_name, g_run.image.version);
  fflush(stderr);
  char answer[16];
  if (fgets(answer, sizeof answer, stdin) == nullptr) return false;
  return answer[0] == 'y' || answer[0] == 'Y';
}

static int upgrade(void) {
  if (!g_options.yes) {
    if (!confirm_upgrade()) {
      fputs("fwfleet: nothing upgraded\n", stderr);
      return 1;
    }
    // Every device, including those whose status failed, starts the upgrade pass from the queue
    // again.
    reset_devices();
  }
  run_workers(WORK_UPGRADE);
  return summarise();
}

static int recover(void) {
  uint32_t local = 0;
  // The local address comes from --local-address, otherwise from the first address the system
  // lists. It stays 0 when neither gives one.
  if (g_options.local_address != nullptr) parse_device_address(g_options.local_address, &local);
  if (local == 0) {
    uint32_t addresses[8];
    char host[64];
    if (net_local_addresses(addresses, 8, host, (int)sizeof host) > 0) local = addresses[0];
  }
  net_socket socket = NET_NO_SOCKET;
  int error = 0;
  switch (recovery_open_socket(local, &socket, &error)) {
    case RECOVERY_OPENED: break;
    case RECOVERY_NO_BIND:
      fprintf(stderr, "fwfleet: Binding socket failed! Error: %d (UDP port 4811)\n", error);
      return 1;
    default:
      fprintf(stderr, "fwfleet: the recovery socket could not be set up (error %d)\n", error);
      return 1;
  }
  // Devices are recovered one after another, through one worker with the first reply buffer and
  // the single recovery socket.
  FleetWorker worker = {g_buffers[0], FLEET_REPLY_LIMIT};
  for (int i = 0; i < g_run.device_count; i++) {
    FleetDevice* d = &g_devices[i];
    // Once interrupted, each remaining serial is recorded as not started.
    if (console_interrupts() > 0) {
      d->outcome = OUTCOME_NOT_STARTED;
      snprintf(d->message, sizeof d->message, "not started: interrupted");
      continue;
    }
    fleet_log(&g_run, d, "locating");
    fleet_recover(&g_run, d, &worker, (intptr_t)socket);
  }
  net_close(socket);
  return summarise();
}

int fleet_main(int argc, char** argv) {
  char error[256];
  // The order matters: the image and model are loaded before --version, which reports them.
  // Devices and the password are taken before the network starts, so usage errors exit with 2
  // before anything is sent.
  if (parse_fleet_options(argc, argv, &g_options, error, (int)sizeof error) != FLEET_PARSED)
    return usage_error(error);
  if (g_options.command == FLEET_HELP) {
    fputs(kHelp, stdout);
    return 0;
  }
  bool recovery = g_options.command == FLEET_RECOVER;
  g_run.options = &g_options;
  if (!load_image(error, (int)sizeof error)) return usage_error(error);
  identify_model(recovery);
  if (g_options.command == FLEET_VERSION) {
    printf("fwfleet %s\nfirmware image %s for %s\n", FW_PROJECT_VERSION, g_run.image.version,
           g_run.model_name);
    return 0;
  }
  if (!collect_devices(error, (int)sizeof error)) return usage_error(error);
  if (!take_password(error, (int)sizeof error)) return usage_error(error);
  g_run.devices = g_devices;
  g_run.may_ask_password = console_is_terminal(CONSOLE_STDIN);
  // Live lines are drawn only for status and upgrade, and only when stderr is a terminal.
  g_run.live = !recovery && console_is_terminal(CONSOLE_STDERR);

  // The test clock speed is set before the clock seeds the random generator.
  take_test_clock();
  random_seed(clock_ms());
  if (net_startup(2, 2) != 0) {
    fputs("fwfleet: the socket layer could not be started\n", stderr);
    return 1;
  }
  console_catch_interrupt();

  switch (g_options.command) {
    case FLEET_STATUS:
      run_workers(WORK_STATUS);
      print_status(g_options.json);
      return exit_status();
    case FLEET_UPGRADE: return upgrade();
    case FLEET_RECOVER: return recover();
    default: return 2;
  }
}
