// One device's exchanges (see fleet_exchange.h). The order on the wire is the dialog
// programs': status page, (model check,) TFTP socket bound, upgrade command, the
// device's request, OACK and DATA in lock-step from that socket, reflash wait, polls.
// The upgrade command runs on a thread of its own while the worker serves TFTP, as the
// dialog program's listener does: a device may hold the command's connection open until
// it has fetched the image (or even reflashed), and our HTTP client reads a reply until
// the device closes it.
#include "fleet_exchange.h"
#include "fleet_command.h"

#include <stdio.h>
#include <string.h>

#include "fleet_judge.h"
#include "fleet_recovery.h"
#include "../core/http_client.h"
#include "../core/tftp_socket.h"
#include "../platform/clock.h"
#include "../platform/console.h"
#include "../platform/thread.h"

enum { FWPUSH_CONNECT_ATTEMPTS = 10, FWPUSH_POLLS = 10, FWPUSH_TICK_LIMIT = 30,
       FWRESCUE_TICK_LIMIT = 300, BREATHE_MS = 250, REFLASH_UNIT_MS = 32,
       COMMAND_WAIT_STEP_MS = 50 };

// Release: the live display that sees the phase also sees what was written before it
// (the image size of a transfer, the message of an end).
static void set_phase(FleetDevice* d, FleetPhase phase) {
  d->phase.store(phase, std::memory_order_release);
}

static void finish(FleetDevice* d, FleetOutcome outcome, const char* message) {
  d->outcome = outcome;
  char copy[sizeof d->message];  // the message may be the device's own text already
  snprintf(copy, sizeof copy, "%s", message ? message : "");
  memcpy(d->message, copy, sizeof copy);
  d->total_ms = clock_ms() - d->started_ms;
  set_phase(d, PHASE_DONE);
}

static void fail(const FleetRun* run, FleetDevice* d, const char* message) {
  finish(d, OUTCOME_FAILED, message);
  fleet_log(run, d, message);
}

enum RequestResult {
  REQUEST_ANSWERED, REQUEST_NO_RESPONSE, REQUEST_NO_CONNECTION, REQUEST_NO_SOCKET,
  REQUEST_NO_BIND, REQUEST_REFUSED, REQUEST_NO_PASSWORD
};

// One page request with the dialog programs' credential rule: the first challenge is
// answered with the credentials; a challenge with a new nonce is repeated once without
// asking; a refusal under the nonce our credentials were sent with means they are wrong,
// which the dialog program would ask again for and we report.
static RequestResult device_request(FleetRun* run, FleetDevice* d, FleetWorker* w,
                                    const char* path, int attempts, DeviceInfo* info) {
  HttpTransaction t;
  memset(&t, 0, sizeof t);
  t.endpoints.local_address = d->local_address;
  t.endpoints.local_port = HTTP_FIRST_LOCAL_PORT;
  t.endpoints.device_address = d->address;
  t.endpoints.device_port = HTTP_DEVICE_PORT;
  t.connect_attempts = attempts;
  t.path = path;
  t.buffer = w->buffer;
  t.limit = w->limit;
  t.digest = &d->digest;
  t.device_info = info;
  // Bounded: each pass either returns or changes the credential state towards refusal.
  for (int pass = 0; pass < 4; pass++) {
    switch (http_get(&t)) {
      case HTTP_ANSWERED: return REQUEST_ANSWERED;
      case HTTP_NO_RESPONSE: return REQUEST_NO_RESPONSE;
      case HTTP_CANNOT_OPEN_SOCKET: return REQUEST_NO_SOCKET;
      case HTTP_CANNOT_BIND: return REQUEST_NO_BIND;
      case HTTP_CANNOT_CONNECT: return REQUEST_NO_CONNECTION;
      case HTTP_CREDENTIALS_NEEDED: break;
    }
    if (d->digest.password[0] == '\0') {
      char password[sizeof d->digest.password];
      if (!fleet_password(run, password, (int)sizeof password) || password[0] == '\0')
        return REQUEST_NO_PASSWORD;
      snprintf(d->digest.username, sizeof d->digest.username, "%s", run->options->user);
      snprintf(d->digest.password, sizeof d->digest.password, "%s", password);
      d->silent_retries = 0;
    } else if (d->digest.nonce_count != 0 || d->silent_retries > 0) {
      return REQUEST_REFUSED;
    } else {
      d->silent_retries++;
    }
  }
  return REQUEST_REFUSED;
}

// The dialog programs' message for a status-page query that did not get an answer.
static const char* request_failure(RequestResult r, bool connect_fatal) {
  switch (r) {
    case REQUEST_NO_SOCKET: return "Upgrade Failed: Can't open HTTP socket";
    case REQUEST_NO_BIND: return "Upgrade Failed: Can't bind HTTP socket";
    case REQUEST_REFUSED: return "Upgrade Failed: credentials refused";
    case REQUEST_NO_PASSWORD:
      return "Upgrade Failed: password needed (--password-file or FWFLEET_PASSWORD)";
    case REQUEST_NO_CONNECTION:
      if (connect_fatal) return "Upgrade Failed: Can't connect to QOX";
      return "Upgrade Failed: No Response From QOX";
    default: return "Upgrade Failed: No Response From QOX";
  }
}

static bool choose_local_address(const FleetRun* run, FleetDevice* d) {
  if (run->options->local_address != nullptr) {
    parse_device_address(run->options->local_address, &d->local_address);
    return true;
  }
  d->local_address = net_route_source(d->address);
  return d->local_address != 0;
}

static bool begin(const FleetRun* run, FleetDevice* d) {
  d->started_ms = clock_ms();
  if (d->address == 0) parse_device_address(d->target, &d->address);
  if (!choose_local_address(run, d)) {
    fail(run, d, "Upgrade Failed: no local address towards the device (use --local-address)");
    return false;
  }
  return true;
}

static bool read_status(FleetRun* run, FleetDevice* d, FleetWorker* w) {
  set_phase(d, PHASE_STATUS);
  RequestResult r = device_request(run, d, w, "/admin/advanced", FWPUSH_CONNECT_ATTEMPTS,
                                   &d->before);
  if (r != REQUEST_ANSWERED) {
    fail(run, d, request_failure(r, false));
    return false;
  }
  return true;
}

void fleet_status(FleetRun* run, FleetDevice* d, FleetWorker* w) {
  if (!begin(run, d)) return;
  if (!read_status(run, d, w)) return;
  finish(d, OUTCOME_SUCCESS, "");
  fleet_log(run, d, "status read");
}

// --- the upgrade command ---------------------------------------------------------------

// The command's thread: one request with the slot's buffer and DeviceInfo, and the
// device's Digest state, which is this thread's alone while the slot runs.
static int command_body(void* argument) {
  FleetUpgradeCommand* c = static_cast<FleetUpgradeCommand*>(argument);
  FleetWorker own = {c->buffer, FLEET_COMMAND_LIMIT};
  c->result = device_request(c->run, c->device, &own, c->path, FWPUSH_CONNECT_ATTEMPTS, &c->info);
  fleet_command_end(c);
  return 0;
}

// Every slot taken means that many devices hold their commands open; one frees as soon as
// any of them answers. Only the status request has gone to this device so far.
static FleetUpgradeCommand* claim_command(const FleetRun* run, FleetDevice* d) {
  uint32_t deadline = clock_ms() + FLEET_REQUEST_WAIT_MS;
  for (;;) {
    FleetUpgradeCommand* c = fleet_command_claim();
    if (c != nullptr) return c;
    if (console_interrupts() >= 2) {
      fail(run, d, "Upgrade Failed: User Abort");
      return nullptr;
    }
    if ((int32_t)(clock_ms() - deadline) >= 0) {
      fail(run, d, "Upgrade Failed: too many devices hold their upgrade command open");
      return nullptr;
    }
    sleep_ms(COMMAND_WAIT_STEP_MS);
  }
}

static bool start_command(FleetRun* run, FleetDevice* d, const char* path) {
  FleetUpgradeCommand* c = claim_command(run, d);
  if (c == nullptr) return false;
  c->run = run;
  c->device = d;
  snprintf(c->path, sizeof c->path, "%s", path);
  c->result = REQUEST_NO_RESPONSE;
  c->info = d->after;
  d->command = c;
  if (thread_start(command_body, c) == nullptr) {
    d->command = nullptr;
    fleet_command_end(c);
    fleet_command_release(c);
    fail(run, d, "Upgrade Failed: no thread for the upgrade command");
    return false;
  }
  return true;
}

// The device's part in the command is over (or given up): its slot goes back to the pool.
static void drop_command(FleetDevice* d) {
  if (d->command == nullptr) return;
  fleet_command_release(d->command);
  d->command = nullptr;
}

// A device that held the command's connection open through its reflash answers it once
// it has restarted. The polls use the Digest state the command's thread may still be
// using, so they wait for that answer: at most one more reflash time after the wait, and
// a second Ctrl-C gives the wait up.
static bool wait_for_command(const FleetRun* run, FleetDevice* d) {
  if (d->command == nullptr) return true;
  uint32_t deadline = clock_ms() + d->reflash_ms;
  bool told = false;
  while (!fleet_command_ended(d->command, nullptr)) {
    if (!told) fleet_log(run, d, "the device still holds the upgrade command open; waiting for its answer");
    told = true;
    if (console_interrupts() >= 2) {
      drop_command(d);
      fail(run, d, "Upgrade Failed: User Abort");
      return false;
    }
    if ((int32_t)(clock_ms() - deadline) >= 0) {
      drop_command(d);
      fail(run, d, "Upgrade Failed: QOX still holds the upgrade command open after the reflash wait");
      return false;
    }
    sleep_ms(COMMAND_WAIT_STEP_MS);
  }
  drop_command(d);
  return true;
}

// --- the transfer ----------------------------------------------------------------------

struct TransferWatch {
  FleetDevice* device;
  uint32_t request_deadline;  // only while waiting for the request
  bool waiting_for_request;
  bool gave_up;               // the request did not come in time
  bool user_abort;            // a second Ctrl-C while waiting for it
  FleetUpgradeCommand* command;      // the upgrade command in flight; null for recovery
  bool command_answered;
  bool command_failed;        // it ended unanswered before the request came
  int command_result;
};

// Waiting for the request may be given up (time, or a second Ctrl-C: nothing has been
// sent to the device's TFTP client yet; or the command went unanswered, as the dialog
// programs' messages have it); a transfer that has begun always runs to its end or to
// its tick limit, so no device is left with half an image.
static bool breathe(void* context, uint32_t now) {
  TransferWatch* watch = static_cast<TransferWatch*>(context);
  if (!watch->waiting_for_request) return true;
  int result = REQUEST_NO_RESPONSE;
  if (watch->command != nullptr && !watch->command_answered &&
      fleet_command_ended(watch->command, &result)) {
    if (result != REQUEST_ANSWERED) {
      watch->command_failed = true;
      watch->command_result = result;
      return false;
    }
    // The request wait counts from the command's answer, as when it came first.
    watch->command_answered = true;
    watch->request_deadline = now + FLEET_REQUEST_WAIT_MS;
    set_phase(watch->device, PHASE_WAITING_REQUEST);
  }
  if (console_interrupts() >= 2) {
    watch->user_abort = true;
    return false;
  }
  if ((int32_t)(now - watch->request_deadline) >= 0) {
    watch->gave_up = true;
    return false;
  }
  return true;
}

static void acknowledged(void* context, const TftpServer* server) {
  TransferWatch* watch = static_cast<TransferWatch*>(context);
  watch->device->bytes.store(server->bytes_acknowledged, std::memory_order_relaxed);
}

enum ServeResult { SERVE_DONE, SERVE_TIMED_OUT, SERVE_NO_REQUEST };

// Waits for the device's request for `name` on `socket`, then serves the image.
static ServeResult serve_image(FleetRun* run, FleetDevice* d, net_socket socket,
                               const char* name, uint32_t group, int tick_limit,
                               FleetUpgradeCommand* command) {
  TftpServerConfig config;
  config.file_name = name;
  config.image = run->image.data;
  config.image_size = run->image.size;
  config.group = group;
  config.tick_limit = tick_limit;
  TftpServer server;
  tftp_server_init(&server, &config);

  TransferWatch watch = {d, clock_ms() + FLEET_REQUEST_WAIT_MS, true, false, false,
                         command, false, false, REQUEST_NO_RESPONSE};
  TftpObserver observer = {&watch, 0, BREATHE_MS, breathe, acknowledged};
  // While the command is out, the phase stays "command" unless the request comes first.
  if (command == nullptr) set_phase(d, PHASE_WAITING_REQUEST);
  TftpRunResult r = tftp_run(&server, socket, &observer);
  if (r == TFTP_RUN_STOPPED) {
    snprintf(d->message, sizeof d->message, "%s",
             watch.command_failed ? request_failure((RequestResult)watch.command_result, false)
             : watch.user_abort   ? "Upgrade Failed: User Abort"
                                  : "Upgrade Failed: no download request from QOX in 300 s");
    return SERVE_NO_REQUEST;
  }
  watch.waiting_for_request = false;
  set_phase(d, PHASE_TRANSFER);
  d->transfer_started_ms = clock_ms();
  fleet_log(run, d, "transfer started");
  if (r == TFTP_RUN_REQUEST) r = tftp_run(&server, socket, &observer);
  d->transfer_ms = clock_ms() - d->transfer_started_ms;
  return r == TFTP_RUN_DONE ? SERVE_DONE : SERVE_TIMED_OUT;
}

static const char* open_failure(TftpOpenResult r) {
  if (r == TFTP_NO_SOCKET) return "Upgrade Failed: Can't create TFTP listener socket";
  if (r == TFTP_NO_GROUP) return "Recovery Failed: cannot join the multicast group";
  return "Upgrade Failed: Can't bind TFTP listener socket";
}

static void start_reflash_wait(FleetDevice* d, int units) {
  d->reflash_ms = (uint32_t)units * REFLASH_UNIT_MS;
  d->reflash_deadline = clock_ms() + d->reflash_ms;
  set_phase(d, PHASE_REFLASH);
}

void fleet_upgrade_first(FleetRun* run, FleetDevice* d, FleetWorker* w) {
  if (!begin(run, d)) return;
  if (!read_status(run, d, w)) return;
  // The dialog program shows the product for a person to judge; here nobody reads it,
  // so an image for another model is refused before anything is sent.
  if (!product_fits_model(d->before.product_name, run->model_name)) {
    char message[160];
    snprintf(message, sizeof message, "Upgrade Failed: Model not matching (device %.40s, image %.40s)",
             d->before.product_name, run->model_name);
    fail(run, d, message);
    return;
  }
  d->after = d->before;

  net_socket socket = NET_NO_SOCKET;
  uint16_t port = 0;
  TftpOpenResult opened = tftp_open_socket(d->local_address, 0, &socket, &port);
  if (opened != TFTP_OPENED) {
    fail(run, d, open_failure(opened));
    return;
  }
  char name[32];
  make_tftp_file_name(name, (int)sizeof name, ".bi1");
  char path[96];
  uint32_t a = d->local_address;
  snprintf(path, sizeof path, "/admin/upgrade?tftp://%u.%u.%u.%u:%u%s", a >> 24, (a >> 16) & 255,
           (a >> 8) & 255, a & 255, (unsigned)port, name);
  set_phase(d, PHASE_COMMAND);
  if (!start_command(run, d, path)) {
    net_close(socket);
    return;
  }
  d->image_size = run->image.size;
  ServeResult served = serve_image(run, d, socket, name, 0, FWPUSH_TICK_LIMIT, d->command);
  net_close(socket);
  if (served == SERVE_NO_REQUEST) {
    drop_command(d);
    fail(run, d, d->message);
    return;
  }
  // Most devices answer the command before they fetch: then its slot is free already
  // for the next device. One that still holds it keeps it into the reflash wait.
  if (fleet_command_ended(d->command, nullptr)) drop_command(d);
  // As in fwpush: a transfer that timed out is reported after the whole reflash wait.
  d->transfer_failed = served == SERVE_TIMED_OUT;
  start_reflash_wait(d, run->reflash_units);
  fleet_log(run, d, d->transfer_failed ? "transfer timed out; waiting the reflash time"
                                       : "transfer done; waiting while the device reflashes");
}

static bool version_matches(const FleetRun* run, const FleetDevice* d) {
  if (run->model != nullptr && run->model->phone) return true;  // phones report no comparable text
  return strcmp(run->image.version, d->after.software_version) == 0;
}

void fleet_upgrade_second(FleetRun* run, FleetDevice* d, FleetWorker* w) {
  if (d->transfer_failed) {
    drop_command(d);
    fail(run, d, "Upgrade Failed: Firmware Upload Incomplete");
    return;
  }
  if (!wait_for_command(run, d)) return;
  set_phase(d, PHASE_POLL);
  bool answered = false;
  for (int i = 0; i < FWPUSH_POLLS && !answered; i++)
    answered = device_request(run, d, w, "/admin/advanced", FWPUSH_CONNECT_ATTEMPTS,
                              &d->after) == REQUEST_ANSWERED;
  if (!answered) {
    fail(run, d, "Upgrade Failed: QOX not responding after firmware upload");
    return;
  }
  if (!version_matches(run, d)) {
    fail(run, d, "Upgrade Failed: Version not matching");
    return;
  }
  finish(d, OUTCOME_SUCCESS, "");
  fleet_log(run, d, "upgraded");
}

// --- recovery --------------------------------------------------------------------------

static bool second_interrupt(void) { return console_interrupts() >= 2; }

void fleet_recover(FleetRun* run, FleetDevice* d, FleetWorker* w, intptr_t recovery_socket) {
  d->started_ms = clock_ms();
  d->local_address = 0;
  if (run->options->local_address != nullptr)
    parse_device_address(run->options->local_address, &d->local_address);
  char serial[FLEET_SERIAL_MAX + 1];
  normalise_serial(d->target, serial);

  set_phase(d, PHASE_LOCATE);
  unsigned char request[RECOVERY_REQUEST_SIZE];
  unsigned char reply[RECOVERY_REPLY_SIZE];
  build_recovery_request(request, RECOVERY_LOCATE, serial, 0, "");
  if (!fleet_recovery_exchange((net_socket)recovery_socket, request, reply, second_interrupt)) {
    fail(run, d, "Recovery Failed: Cannot find the specified device!");
    return;
  }
  read_recovery_reply(reply, &d->before, &d->address);
  d->after = d->before;
  if (d->address == 0) {
    fail(run, d, "Recovery Failed: the device gave no address");
    return;
  }
  if (d->local_address == 0) d->local_address = net_route_source(d->address);
  if (!product_fits_model(d->before.product_name, run->model_name)) {
    char message[160];
    snprintf(message, sizeof message, "Recovery Failed: Model not matching (device %.40s, image %.40s)",
             d->before.product_name, run->model_name);
    fail(run, d, message);
    return;
  }

  net_socket socket = NET_NO_SOCKET;
  uint16_t port = 0;
  uint32_t group = net_parse_dotted(RECOVERY_GROUP);
  TftpOpenResult opened = tftp_open_socket(d->local_address, group, &socket, &port);
  if (opened != TFTP_OPENED) {
    fail(run, d, open_failure(opened));
    return;
  }
  char name[32];
  make_tftp_file_name(name, (int)sizeof name, ".bin");
  build_recovery_request(request, RECOVERY_START_DOWNLOAD, serial, port, name);
  set_phase(d, PHASE_COMMAND);
  // Its reply is not needed: the device's TFTP request is the answer that counts.
  fleet_recovery_exchange((net_socket)recovery_socket, request, reply, second_interrupt);
  d->image_size = run->image.size;
  ServeResult served = serve_image(run, d, socket, name, group, FWRESCUE_TICK_LIMIT, nullptr);
  net_close(socket);
  if (served == SERVE_NO_REQUEST) {
    fail(run, d, d->message);
    return;
  }
  if (served == SERVE_TIMED_OUT) {
    fail(run, d, "Upgrade Failed: TFTP time out");  // fwrescue's, at once
    return;
  }
  start_reflash_wait(d, run->reflash_units);
  fleet_log(run, d, "transfer done; waiting while the device reflashes");
  while ((int32_t)(clock_ms() - d->reflash_deadline) < 0) sleep_ms(REFLASH_UNIT_MS);
  set_phase(d, PHASE_POLL);
  RequestResult r = device_request(run, d, w, "/admin/advanced", 1, &d->after);
  if (r == REQUEST_NO_CONNECTION) {
    fail(run, d, "Upgrade Failed: Can't connect to QOX");
    return;
  }
  if (r != REQUEST_ANSWERED) {
    fail(run, d, r == REQUEST_NO_RESPONSE ? "Upgrade Failed: QOX not responding after firmware upload"
                                          : request_failure(r, true));
    return;
  }
  finish(d, OUTCOME_SUCCESS, "");
  fleet_log(run, d, "recovered");
}
