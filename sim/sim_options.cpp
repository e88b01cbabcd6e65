/*
 * Turns the command line and the device-table rows into SimOptions. parse_options walks the
 * arguments once, filling the options flag by flag through small validating parsers, and checks
 * the rules that span several flags only after the last one. parse_device_flags first refuses the
 * process-wide flags in a row of one device's flags. It then rebuilds an argv from the row and
 * runs parse_options on that device's copy. The address helpers here also serve the fleet and HTTP
 * request code.
 */
#include "sim_options.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {
// Printed to stdout by --help, after which parse_options returns 1. It describes the flags, the
// device table and the exit statuses.
const char kHelp[] =
    "qoxsim: a simulated QOX device (web status page with optional Digest login, upgrade\n"
    "command with a TFTP fetch, reflash, recovery-mode responder). Test peer only: it talks\n"
    "on 127.0.0.0/8 and the group 234.4.8.10 and refuses any other peer address.\n"
    "\n"
    "Usage: qoxsim [flags]            run a device until SIGTERM/SIGINT or --run-for\n"
    "       qoxsim --tftp-get HOST:PORT/NAME [--expect-image FILE] [flags]\n"
    "                                 run only the TFTP client once and exit\n"
    "\n"
    "General\n"
    "  --address A            own IPv4 address (default 127.0.0.2); web server on A:80\n"
    "  --http-port P          web server port (default 80)\n"
    "  --run-for SECONDS      stop after this time (default 600; always bounded)\n"
    "  --log FILE             JSON lines, one object per wire event with \"event\" and\n"
    "                         \"t_ms\" (ms since start); '-' = stdout, default stderr.\n"
    "                         A \"ready\" event is logged once every socket is bound.\n"
    "Many devices in one process\n"
    "  --devices N            play N devices (1..250) at --address, the next address, ... (so\n"
    "                         127.0.0.2 to 127.0.0.N+1 by default); all take the common flags\n"
    "  --device K 'FLAGS'     device K (1..N) also takes FLAGS, any device flags in one word\n"
    "                         (e.g. --device 2 '--digest-user admin --digest-password s3cret')\n"
    "  --device-file FILE     the same as a table: one row per line, \"K FLAGS...\", # comments\n"
    "  --log-dir DIR          with N > 1: device K logs to DIR/ADDRESS.log (its own \"start\",\n"
    "                         \"ready\", transfers, checks, \"exit\"); --log keeps the process's\n"
    "                         events (\"ready\" once every device is up, \"exit\" with a count of\n"
    "                         failed checks per device)\n"
    "  Device K > 1 differs by default in its serial (last three digits = K, zero-padded),\n"
    "  its MAC (K - 1 added to the last two bytes) and its fault seed (seed + K - 1); flags in\n"
    "  its row override these. Not in a row: --address, --devices, --device, --device-file,\n"
    "  --log, --log-dir, --run-for, --tftp-get. Each device checks its own transfers byte for\n"
    "  byte; the exit status is 1 when any device's check failed.\n"
    "Identity\n"
    "  --product T --software T --hardware T --serial T\n"
    "  --mac M                12 hex digits or six colon-separated pairs\n"
    "  --page-file FILE       serve this file as the status page body instead\n"
    "Digest (on when --digest-user is given)\n"
    "  --digest-user U --digest-password P --realm R (default \"QOX Admin\")\n"
    "  --nonce N              fixed nonce (default the RFC 2617 example nonce)\n"
    "  --nonce-per-challenge  a new nonce for every challenge to a request without a\n"
    "                         valid nonce, and a fresh one after each reflash\n"
    "  --nonce-max-uses K     with --nonce-per-challenge: after K accepted requests the\n"
    "                         nonce goes stale (401 with a new nonce, stale=TRUE)\n"
    "  --qop none|auth|auth-int|auth,auth-int   (default auth)\n"
    "  --algorithm none|MD5|MD5-sess   sent in the case given (default MD5)\n"
    "  --algorithm-unquoted   write algorithm=X without quotes in the challenge\n"
    "  --opaque X             send and require an opaque value\n"
    "  --sess-inner hex|raw|either  MD5-sess inner hash as 32 hex digits (RFC text) or the\n"
    "                         16 raw bytes (RFC reference code); default either\n"
    "  --nc-increasing        reject an nc not above the last one accepted for the nonce\n"
    "  --require-good-digest  a failed verification is a failed check\n"
    "  --strict-requests      every request must be exactly \"GET path HTTP/1.1\", the line\n"
    "                         \"Host: 192.168.2.110\", at most an Authorization line, an\n"
    "                         empty line and nothing else; otherwise a failed check\n"
    "  Authorization is accepted in the RFC 2617 form (curl --digest) and in the form\n"
    "  uri=\"\", algorithm in quotes, qop unquoted (also the whole offered list), nc of 8\n"
    "  or 9 lower-case hex digits. A mismatch gets 401 with the same nonce; an unknown\n"
    "  nonce gets 401 with the current one and stale=TRUE.\n"
    "TFTP client (upgrade command GET /admin/upgrade?tftp://A.B.C.D:PORT/NAME)\n"
    "  RRQ octet with tsize 0 and blksize 512 for NAME (as given, with its '/'); needs an\n"
    "  OACK, ACKs in lock-step, resends its last packet after silence.\n"
    "  --expect-image FILE    the bytes the transfer must deliver (sha256 of both logged)\n"
    "  --expect-transfer      a failed check unless a good transfer happened before exit\n"
    "  --tftp-timeout-ms N    silence before a resend (default 1000)\n"
    "  --tftp-retries N       resends before giving up (default 5)\n"
    "  --drop-ack K           do not send the ACK of block K the first time (0 = OACK)\n"
    "  --dup-ack K            send the ACK of block K twice\n"
    "  --ack-from-other-port K  send the ACK of block K once from another UDP port\n"
    "  --error-after K        after the ACK of block K send an ERROR and give up\n"
    "  --error-continue       with --error-after: keep going after the ERROR\n"
    "  --silent-after K       receive block K, then send nothing more; log what arrives\n"
    "                         for --silent-listen-ms (default 40000)\n"
    "  --dally-ms N           after the last ACK, re-ACK a repeated last block (default 300)\n"
    "  --multicast            with --tftp-get: bind the wildcard address and join the group\n"
    "Random faults on the TFTP path (seeded; a lossy network in both directions)\n"
    "  --loss PCT             drop PCT % (0..100, decimals allowed) of the DATA and OACK that\n"
    "                         arrive and of the ACKs we send; --loss-rx / --loss-tx PCT set\n"
    "                         one side only\n"
    "  --dup PCT              duplicate PCT %: an arriving DATA/OACK is handled twice, an ACK\n"
    "                         is sent twice\n"
    "  --delay PCT            hold PCT % back for 1..--delay-max-ms ms (default 150), so later\n"
    "                         datagrams overtake them (reordering); both directions\n"
    "  --seed N               seed of the faults (default: from the clock). Each decision is a\n"
    "                         function of the seed and the datagram (direction, opcode, block,\n"
    "                         repeat count), so the same seed drops the same copies again. The\n"
    "                         seed is printed on stderr and logged in \"start\" and \"tftp_faults\".\n"
    "  Each fault is logged as \"tftp_fault\" (drop_rx, drop_tx, dup_rx, dup_tx, delay_rx,\n"
    "  delay_tx); every \"tftp_rx\" carries \"wire_ms\", the kernel's receive time, so the gap\n"
    "  between two copies of a block is the server's own re-send gap however late we read it.\n"
    "Reflash (after a good transfer)\n"
    "  --reflash-ms N         web server refuses connections for N ms (default 2000)\n"
    "  --new-version V        version shown afterwards (default: the NUL-terminated text at\n"
    "                         offset 92 of the received image)\n"
    "  --after-reflash normal|silent|refuse|empty   silent: accept, send nothing, close after\n"
    "                         --silent-close-ms (default 5000); refuse: keep refusing;\n"
    "                         empty: accept and close at once\n"
    "Recovery mode\n"
    "  --recovery             answer requests on UDP 4810 (wildcard, group 234.4.8.10) for\n"
    "                         --serial; no web server until a recovery transfer reflashed\n"
    "  --reply-address A      put A in the reply's address field instead of --address\n"
    "  --reply-to-group       send the reply to the group (234.4.8.10, the requester's\n"
    "                         port) instead of to the requester's own address\n"
    "\n"
    "Exit status: 0 all checks passed; 2 bad flags or a socket could not be set up;\n"
    "1 a check failed, that is: a transferred image whose size differs from the OACK tsize\n"
    "or whose bytes differ from --expect-image; an OACK missing, without tsize or with a\n"
    "blksize other than 512; a transfer that stopped without an injected fault (timeout,\n"
    "ERROR from the server); a malformed HTTP request (no complete head within 5 s, not\n"
    "GET, bad upgrade command, peer outside 127.0.0.0/8) or, with --strict-requests, one not\n"
    "in the exact form; with --require-good-digest any Authorization that does not verify;\n"
    "a start-download request for our serial with port 0 or no file name; with\n"
    "--expect-transfer no good transfer. --tftp-get exits 0 only when the file matched.\n";

bool parse_int(const char* text, int* out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  // The whole text must be consumed: "12" passes, while "" and "12ms" fail.
  if (!*text || *end) return false;
  *out = static_cast<int>(v);
  return true;
}

bool parse_percent(const char* text, double* out) {
  char* end = nullptr;
  double v = std::strtod(text, &end);
  // Accepts 0..100 with decimals, such as "2.5". The negated range test also refuses NaN, for
  // which both comparisons are false, and "inf" lands above 100.
  if (!*text || *end || !(v >= 0 && v <= 100)) return false;
  *out = v;
  return true;
}

bool parse_u64(const char* text, uint64_t* out) {
  char* end = nullptr;
  // Cleared first so that an overflow reported by strtoull can be told apart from a value left
  // over from earlier.
  errno = 0;
  unsigned long long v = std::strtoull(text, &end, 10);
  // strtoull would take "-1" and wrap it to the largest value, so a leading minus is refused by
  // hand.
  if (!*text || *end || errno || *text == '-' || v >= (1ull << 63)) return false;  // logged as a signed number
  *out = v;
  return true;
}

// Rows "K FLAGS..." of a device table; blank lines and # comments skipped.
bool read_device_file(const char* path, SimOptions* o) {
  // Each row is stored as (K, rest of line) for parse_device_flags to read later; nothing in a row
  // is parsed here beyond K.
  std::ifstream f(path);
  if (!f) { std::fprintf(stderr, "qoxsim: cannot read %s\n", path); return false; }
  std::string line;
  int row = 0;
  while (std::getline(f, line) && ++row <= 10000) {
    size_t hash = line.find('#');
    // The comment is cut before K is read, so "3 --dup 5 # lossy" keeps "--dup 5", and a line
    // holding only a comment turns blank.
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    int k = 0;
    // With no leading number, a blank line is skipped and anything else is an error.
    if (!(in >> k)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      std::fprintf(stderr, "qoxsim: %s line %d: wants \"K FLAGS...\"\n", path, row);
      return false;
    }
    std::string rest;
    std::getline(in, rest);
    // Only the lower bound is checked here. A K above the device count is refused by parse_options
    // after all flags are read, since --devices may come later on the command line.
    if (k < 1) { std::fprintf(stderr, "qoxsim: %s line %d: device number below 1\n", path, row); return false; }
    o->device_flags.emplace_back(k, rest);
  }
  return true;
}

// Dashes and colons are dropped wherever they stand, and the rest must be 12 hex digits.
// "00:1a:2b:3c:4d:5e" is stored as 001A2B3C4D5E.
bool parse_mac(const std::string& text, SimOptions* o) {
  std::string hex;
  for (char c : text) {
    if (c == ':' || c == '-') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (hex.size() != 12) return false;
  // Each pair of digits becomes one byte, first pair first, so mac_bytes and mac always describe
  // the same address.
  for (int k = 0; k < 6; ++k) o->mac_bytes[k] = static_cast<uint8_t>(std::strtoul(hex.substr(2 * k, 2).c_str(), nullptr, 16));
  o->mac = hex;
  return true;
}
}  // namespace

bool parse_ipv4(const std::string& text, uint32_t* out) {
  unsigned a, b, c, d;
  char tail;
  if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4) return false;
  if (a > 255 || b > 255 || c > 255 || d > 255) return false;
  *out = (a << 24) | (b << 16) | (c << 8) | d;
  return true;
}

std::string ipv4_text(uint32_t v) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", v >> 24, (v >> 16) & 255, (v >> 8) & 255, v & 255);
  return buf;
}

bool is_loopback(uint32_t v) { return (v >> 24) == 127; }

// Returns 0 when every flag parsed and the rules spanning several flags hold, 1 after printing
// help, and otherwise 2 with a message on stderr. It overwrites only what a flag names, so values
// already in *o stay unless a flag changes them. Those values may be the defaults or a device's
// copy of the common options. A later flag wins over an earlier one.
int parse_options(int argc, char** argv, SimOptions* o) {
  for (int k = 1; k < argc; ++k) {
    std::string f = argv[k];
    // Takes the next argument as the value and moves k past it. At the end of the list it reports
    // the flag and fails without moving.
    auto need = [&](const char** v) {
      if (k + 1 >= argc) { std::fprintf(stderr, "qoxsim: %s needs a value\n", f.c_str()); return false; }
      *v = argv[++k];
      return true;
    };
    const char* v = nullptr;
    // v and ok start afresh for each flag; a branch that fails only clears ok, and the check after
    // the chain reports it.
    bool ok = true;
    // For integer flags the value must be present and a whole integer. Range rules, where there
    // are any, follow in the branch or after the loop.
    auto intflag = [&](int* dst) { ok = need(&v) && parse_int(v, dst); };
    // Help stops parsing at once, so any flags after it are not looked at.
    if (f == "--help" || f == "-h") { std::fputs(kHelp, stdout); return 1; }
    else if (f == "--address") { ok = need(&v); if (ok) o->address = v; }
    else if (f == "--http-port") intflag(&o->http_port);
    else if (f == "--run-for") { ok = need(&v); if (ok) o->run_for_s = std::atof(v); ok = ok && o->run_for_s > 0; }
    else if (f == "--log") { ok = need(&v); if (ok) o->log_path = v; }
    else if (f == "--log-dir") { ok = need(&v); if (ok) o->log_dir = v; }
    else if (f == "--devices") { intflag(&o->devices); ok = ok && o->devices >= 1 && o->devices <= 250; }
    else if (f == "--device") {
      int k = 0;
      // --device takes two words, K and then its flag string. The string stays one argument here
      // and is split only by parse_device_flags.
      ok = need(&v) && parse_int(v, &k) && k >= 1 && need(&v);
      if (ok) o->device_flags.emplace_back(k, v);
    }
    else if (f == "--device-file") { ok = need(&v) && read_device_file(v, o); }
    else if (f == "--product") { ok = need(&v); if (ok) o->product = v; }
    else if (f == "--software") { ok = need(&v); if (ok) o->software = v; }
    else if (f == "--hardware") { ok = need(&v); if (ok) o->hardware = v; }
    else if (f == "--serial") { ok = need(&v); if (ok) o->serial = v; }
    else if (f == "--mac") { ok = need(&v) && parse_mac(v, o); }
    else if (f == "--page-file") { ok = need(&v); if (ok) o->page_file = v; }
    else if (f == "--digest-user") { ok = need(&v); if (ok) o->digest_user = v; }
    else if (f == "--digest-password") { ok = need(&v); if (ok) o->digest_password = v; }
    else if (f == "--realm") { ok = need(&v); if (ok) o->realm = v; }
    else if (f == "--nonce") { ok = need(&v); if (ok) o->nonce = v; }
    else if (f == "--nonce-per-challenge") o->nonce_per_challenge = true;
    else if (f == "--nonce-max-uses") intflag(&o->nonce_max_uses);
    else if (f == "--qop") { ok = need(&v); if (ok) o->qop = std::strcmp(v, "none") ? v : ""; }
    else if (f == "--algorithm") { ok = need(&v); if (ok) o->algorithm = std::strcmp(v, "none") ? v : ""; }
    else if (f == "--algorithm-unquoted") o->algorithm_unquoted = true;
    else if (f == "--opaque") { ok = need(&v); if (ok) o->opaque = v; }
    else if (f == "--sess-inner") { ok = need(&v); if (ok) o->sess_inner = v; ok = ok && (o->sess_inner == "hex" || o->sess_inner == "raw" || o->sess_inner == "either"); }
    else if (f == "--require-good-digest") o->require_good_digest = true;
    else if (f == "--nc-increasing") o->nc_increasing = true;
    else if (f == "--strict-requests") o->strict_requests = true;
    else if (f == "--expect-image") { ok = need(&v); if (ok) o->expect_image = v; }
    else if (f == "--expect-transfer") o->expect_transfer = true;
    else if (f == "--tftp-timeout-ms") intflag(&o->tftp_timeout_ms);
    else if (f == "--tftp-retries") intflag(&o->tftp_retries);
    else if (f == "--drop-ack") intflag(&o->drop_ack);
    else if (f == "--dup-ack") intflag(&o->dup_ack);
    else if (f == "--ack-from-other-port") intflag(&o->other_port_ack);
    else if (f == "--error-after") intflag(&o->error_after);
    else if (f == "--error-continue") o->error_continue = true;
    else if (f == "--silent-after") intflag(&o->silent_after);
    else if (f == "--silent-listen-ms") intflag(&o->silent_listen_ms);
    else if (f == "--dally-ms") intflag(&o->dally_ms);
    else if (f == "--tftp-get") { ok = need(&v); if (ok) o->tftp_get = v; }
    else if (f == "--multicast") o->multicast = true;
    else if (f == "--loss") { ok = need(&v) && parse_percent(v, &o->faults.loss_rx); o->faults.loss_tx = o->faults.loss_rx; }
    else if (f == "--loss-rx") { ok = need(&v) && parse_percent(v, &o->faults.loss_rx); }
    else if (f == "--loss-tx") { ok = need(&v) && parse_percent(v, &o->faults.loss_tx); }
    else if (f == "--dup") { ok = need(&v) && parse_percent(v, &o->faults.dup); }
    else if (f == "--delay") { ok = need(&v) && parse_percent(v, &o->faults.delay); }
    else if (f == "--delay-max-ms") { intflag(&o->faults.delay_max_ms); ok = ok && o->faults.delay_max_ms >= 1 && o->faults.delay_max_ms <= 60000; }
    else if (f == "--seed") { ok = need(&v) && parse_u64(v, &o->faults.seed); o->seed_given = ok; }
    else if (f == "--reflash-ms") intflag(&o->reflash_ms);
    else if (f == "--new-version") { ok = need(&v); if (ok) o->new_version = v; }
    else if (f == "--silent-close-ms") intflag(&o->silent_close_ms);
    else if (f == "--after-reflash") {
      // The mode word must be one of the four names; anything else leaves ok false.
      ok = need(&v);
      if (ok) {
        std::string m = v;
        if (m == "normal") o->after_reflash = AfterReflash::normal;
        else if (m == "silent") o->after_reflash = AfterReflash::silent;
        else if (m == "refuse") o->after_reflash = AfterReflash::refuse;
        else if (m == "empty") o->after_reflash = AfterReflash::empty;
        else ok = false;
      }
    }
    else if (f == "--recovery") o->recovery = true;
    else if (f == "--reply-address") { ok = need(&v); if (ok) o->reply_address = v; }
    else if (f == "--reply-to-group") o->reply_to_group = true;
    else { std::fprintf(stderr, "qoxsim: unknown flag %s (see --help)\n", f.c_str()); return 2; }
    // Range tests written inside a branch also end here, among them 1..250 devices, a positive
    // --run-for, --delay-max-ms 1..60000 and the 0..100 percentages.
    if (!ok) { std::fprintf(stderr, "qoxsim: bad value for %s\n", f.c_str()); return 2; }
  }
  // Checked after the loop so the order of --device and --devices does not matter. --device 3 with
  // --devices 2 is refused whichever comes first.
  for (const auto& row : o->device_flags) {
    if (row.first > o->devices) {
      std::fprintf(stderr, "qoxsim: --device %d, but only %d device(s)\n", row.first, o->devices);
      return 2;
    }
  }
  // Several devices need a directory for their own logs, and the one-shot TFTP client serves a
  // single device only.
  if (o->devices > 1 && (o->log_dir.empty() || !o->tftp_get.empty())) {
    std::fprintf(stderr, "qoxsim: --devices above 1 needs --log-dir and no --tftp-get\n");
    return 2;
  }
  uint32_t a;
  if (!parse_ipv4(o->address, &a) || !is_loopback(a) || !is_loopback(a + static_cast<uint32_t>(o->devices - 1))) {
    std::fprintf(stderr, "qoxsim: --address must be an address in 127.0.0.0/8\n");
    return 2;
  }
  // Only the form is checked; the parse reuses the scratch variable a and the value is not kept.
  if (!o->reply_address.empty() && !parse_ipv4(o->reply_address, &a)) {
    std::fprintf(stderr, "qoxsim: bad --reply-address\n");
    return 2;
  }
  // Ranges: resend timeout of at least 10 ms, 0..100 retries, silent listen and silent close of
  // 0..600000 ms, and a reflash time that is not negative.
  if (o->tftp_timeout_ms < 10 || o->tftp_retries < 0 || o->tftp_retries > 100 || o->silent_listen_ms < 0 ||
      o->silent_listen_ms > 600000 || o->reflash_ms < 0 || o->silent_close_ms < 0 || o->silent_close_ms > 600000) {
    std::fprintf(stderr, "qoxsim: a time or count is out of range\n");
    return 2;
  }
  return 0;
}

// Parses one row of device flags onto a device's copy of the options. The row is split at
// whitespace with no quoting, so a value cannot contain a blank.
bool parse_device_flags(const std::string& flags, SimOptions* o) {
  static const char* const kProcessOnly[] = {"--address", "--devices", "--device", "--device-file", "--log",
                                             "--log-dir", "--run-for", "--tftp-get", "--help", "-h"};
  std::istringstream in(flags);
  // A dummy program name fills argv[0], because parse_options starts at index 1.
  std::vector<std::string> words{"qoxsim"};
  for (std::string w; in >> w;) {
    // Process-wide flags are refused word by word, so a value that equals one of these names is
    // refused as well.
    for (const char* bad : kProcessOnly) {
      if (w == bad) {
        std::fprintf(stderr, "qoxsim: %s applies to the whole process, not to one device\n", bad);
        return false;
      }
    }
    words.push_back(w);
  }
  std::vector<char*> argv;
  // The pointers point into words, which lives until parse_options returns.
  for (auto& w : words) argv.push_back(&w[0]);
  // The rules spanning several flags run again on the device's options, and only a result of 0
  // counts as success.
  return parse_options(static_cast<int>(argv.size()), argv.data(), o) == 0;
}
