// qoxsim's Digest check of a request: the Authorization header found in the head, its
// parameters split, and the verdict. Input: one byte choosing the device's Digest
// settings (a table below), then the request head. A fresh guard per input, so a
// verdict depends on nothing earlier.
#include <map>
#include <string>

#include "sim/sim_digest.h"
#include "sim/sim_http_request.h"
#include "sim/sim_log.h"
#include "fuzz_support.h"

namespace {
struct Profile {
  const char* qop;
  const char* algorithm;
  const char* opaque;
  const char* sess_inner;
  int nonce_max_uses;
  bool nc_increasing;
};
const Profile kProfiles[] = {
    {"auth", "MD5", "", "either", 0, false},  // qoxsim's defaults
    {"auth", "MD5", "", "either", 1, true},
    {"", "", "", "either", 0, false},
    {"auth", "MD5-sess", "", "either", 0, true},
    {"auth-int", "MD5", "", "either", 0, false},
    {"auth,auth-int", "MD5-sess", "5ccc069c403ebaf9f0171e9517f40e41", "raw", 2, false},
    {"auth", "md5", "opaque", "hex", 0, false},
};
const int kProfileCount = (int)(sizeof kProfiles / sizeof kProfiles[0]);
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The guard logs every verdict; the fuzzer wants none of it.
  sim_log_open("/dev/null");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 16384 + 4096) return 0;
  const Profile& profile = kProfiles[data[0] % kProfileCount];
  std::string head(reinterpret_cast<const char*>(data) + 1, size - 1);

  SimOptions options;
  options.digest_user = "admin";
  options.digest_password = "s3cret";
  options.qop = profile.qop;
  options.algorithm = profile.algorithm;
  options.opaque = profile.opaque;
  options.sess_inner = profile.sess_inner;
  options.nonce_max_uses = profile.nonce_max_uses;
  options.nc_increasing = profile.nc_increasing;
  DigestGuard guard(options);

  std::string first, method = "GET", target = "/admin/advanced";
  split_request_line(head, &first, &method, &target);
  DigestVerdict verdict = guard.verify(head, method, target);
  FUZZ_CHECK(!verdict.ok || (verdict.present && verdict.reason == "ok"));
  FUZZ_CHECK(verdict.present || (!verdict.stale && verdict.reason.empty()));
  if (verdict.ok) {
    // The same credentials again: accepted, or refused for a reason the settings give
    // (the nonce used up, the count not increasing).
    DigestVerdict again = guard.verify(head, method, target);
    FUZZ_CHECK(again.ok || again.reason == "nonce used up" ||
               again.reason == "nc did not increase");
  }

  // The parameter splitter alone, on whatever follows the scheme name.
  size_t digest = head.find("Digest ");
  std::string value = digest == std::string::npos ? head : head.substr(digest + 7);
  std::map<std::string, std::string> params;
  std::map<std::string, bool> quoted;
  std::string error;
  if (parse_digest_params(value, &params, &quoted, &error)) {
    FUZZ_CHECK(error.empty());
    for (const auto& param : params) {
      FUZZ_CHECK(quoted.count(param.first) == 1);
      for (char c : param.first) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
    }
  } else {
    FUZZ_CHECK(!error.empty());
  }
  return 0;
}
