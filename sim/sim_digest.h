// Digest (RFC 2617) check of the simulated web server, written from the server's side.
// Owns the nonce state: the challenge line to send, and the verification of an
// Authorization header against the configured user, password, realm, qop and algorithm.
#pragma once
#include <map>
#include <mutex>
#include <string>

#include "sim_options.h"

struct DigestVerdict {
  bool present = false;  // the request carried an Authorization header
  bool ok = false;
  bool stale = false;    // unknown or used-up nonce: challenge again with the current one
  std::string reason;
};

class DigestGuard {
 public:
  explicit DigestGuard(const SimOptions& opt);
  bool enabled() const { return !opt_.digest_user.empty(); }
  // The WWW-Authenticate header line (with CR LF) for a 401.
  std::string challenge(bool fresh_nonce_wanted, bool stale);
  DigestVerdict verify(const std::string& head, const std::string& method, const std::string& target);
  void new_nonce();  // after a reflash (per-challenge mode only)

 private:
  const SimOptions& opt_;
  std::mutex m_;
  std::string nonce_;
  int seq_ = 0;
  int uses_ = 0;
  std::map<std::string, unsigned long> last_nc_;
};

// Splits the parameters of a Digest header value into name/value pairs. A quoted value
// loses its quotes; `quoted` records which were quoted. An unquoted qop followed by bare
// tokens (qop=auth,auth-int) keeps them, so the offered list sent back whole survives.
bool parse_digest_params(const std::string& value, std::map<std::string, std::string>* out,
                         std::map<std::string, bool>* quoted, std::string* error);
