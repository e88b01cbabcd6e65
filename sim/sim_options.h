// Command line of qoxsim: every setting of the simulated device in one record.
// parse_options() fills it from argv; it prints the help text for --help (result 1) and
// a message for a bad flag (result 2); 0 means "run".
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim_faults.h"

enum class AfterReflash { normal, silent, refuse, empty };

struct SimOptions {
  std::string address = "127.0.0.2";
  int http_port = 80;
  double run_for_s = 600;
  std::string log_path;

  // Many devices in one process (sim_fleet.h): device k (1..devices) at address + k - 1,
  // with the flags of its table rows on top of the common ones, logging to log_dir.
  int devices = 1;
  std::vector<std::pair<int, std::string>> device_flags;  // (k, "flags ...")
  std::string log_dir;

  // Identity shown on the status page and in the recovery reply.
  std::string product = "QOX-5102";
  std::string mac = "000E081A2B3C";  // normalised: 12 upper-case hex digits
  uint8_t mac_bytes[6] = {0x00, 0x0e, 0x08, 0x1a, 0x2b, 0x3c};
  std::string software = "5.2.5(GW001)";
  std::string hardware = "1.0.1";
  std::string serial = "QX0000123456";
  std::string page_file;

  // Digest protection (on when a user is given).
  std::string digest_user;
  std::string digest_password;
  std::string realm = "QOX Admin";
  std::string nonce = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
  bool nonce_per_challenge = false;
  int nonce_max_uses = 0;
  std::string qop = "auth";        // "" = none
  std::string algorithm = "MD5";   // "" = none, else sent as given
  bool algorithm_unquoted = false;
  std::string opaque;
  std::string sess_inner = "either";  // hex | raw | either
  bool require_good_digest = false;
  bool nc_increasing = false;
  bool strict_requests = false;

  // TFTP client.
  std::string expect_image;
  bool expect_transfer = false;
  int tftp_timeout_ms = 1000;
  int tftp_retries = 5;
  int drop_ack = -1, dup_ack = -1, error_after = -1, other_port_ack = -1, silent_after = -1;
  bool error_continue = false;
  int silent_listen_ms = 40000;
  int dally_ms = 300;
  std::string tftp_get;  // HOST:PORT/NAME
  bool multicast = false;
  FaultConfig faults;      // seeded random loss, duplication, delay
  bool seed_given = false;

  // Reflash.
  int reflash_ms = 2000;
  AfterReflash after_reflash = AfterReflash::normal;
  std::string new_version;
  int silent_close_ms = 5000;

  // Recovery mode.
  bool recovery = false;
  std::string reply_address;  // "" = own address
  bool reply_to_group = false;  // the reply goes to the group, not to the requester
};

int parse_options(int argc, char** argv, SimOptions* out);
// The flags of one device's table row, on top of what *out holds already (nothing that
// concerns the whole process). Message on stderr and false when they do not parse.
bool parse_device_flags(const std::string& flags, SimOptions* out);
bool parse_ipv4(const std::string& text, uint32_t* host_order);
std::string ipv4_text(uint32_t host_order);
bool is_loopback(uint32_t host_order);
