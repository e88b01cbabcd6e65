/*
 * Checks HTTP Digest Authorization headers for the simulated web server. find_header pulls the
 * header out of the request head, parse_digest_params splits its directives, and
 * DigestGuard::verify checks them in turn against the options and the current nonce, then
 * recomputes the MD5 response. challenge builds the WWW-Authenticate line and, with
 * nonce_per_challenge, mints the nonces; verify counts successful uses per nonce and remembers the
 * last nc. Every verdict on a present header is logged as a "digest" event and, with
 * require_good_digest, a failed one also fails a check.
 */
#include "sim_digest.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>

#include "sim_hash.h"
#include "sim_log.h"

namespace {
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool ieq(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

// The value of the first header line called `name` (any case), without leading blanks.
bool find_header(const std::string& head, const std::string& name, std::string* value) {
  // Scanning starts after the first CRLF, skipping the request line, and stops at the blank line
  // that ends the head or at a missing CRLF, so a header line with no CRLF after it is not found.
  size_t p = head.find("\r\n");
  while (p != std::string::npos) {
    size_t start = p + 2;
    size_t end = head.find("\r\n", start);
    if (end == std::string::npos || end == start) break;
    std::string line = head.substr(start, end - start);
    size_t colon = line.find(':');
    // Only the name is compared case-insensitively; a blank before the colon keeps a line from
    // matching.
    if (colon != std::string::npos && ieq(line.substr(0, colon), name)) {
      size_t v = colon + 1;
      while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
      *value = line.substr(v);
      return true;
    }
    p = end;
  }
  return false;
}

// An empty string passes, so callers check the length themselves.
bool all_lower_hex(const std::string& s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Returns the item when one comma-separated, blank-trimmed entry equals it, else an empty string;
// for example, "auth-int" is found in "auth, auth-int". The loop runs while p <= size so a
// trailing empty entry is also examined.
std::string split_list_contains(const std::string& list, const std::string& item) {
  size_t p = 0;
  while (p <= list.size()) {
    size_t e = list.find(',', p);
    if (e == std::string::npos) e = list.size();
    std::string t = list.substr(p, e - p);
    while (!t.empty() && t.front() == ' ') t.erase(0, 1);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (t == item) return t;
    p = e + 1;
  }
  return "";
}
}  // namespace

// Keys are lower-cased; quoted values lose their quotes and backslash escapes, and unquoted ones
// end at a comma or blank. For example, `qop=auth,auth-int` arrives as qop "auth" plus the bare
// token "auth-int", which is appended to give "auth,auth-int".
bool parse_digest_params(const std::string& v, std::map<std::string, std::string>* out,
                         std::map<std::string, bool>* quoted, std::string* error) {
  size_t p = 0;
  std::string last_key;
  while (p < v.size()) {
    while (p < v.size() && (v[p] == ' ' || v[p] == '\t' || v[p] == ',')) ++p;
    if (p >= v.size()) break;
    size_t k = p;
    while (p < v.size() && v[p] != '=' && v[p] != ',' && v[p] != ' ') ++p;
    std::string key = lower(v.substr(k, p - k));
    if (p >= v.size() || v[p] != '=') {
      // A bare token: only allowed as a further item of an unquoted qop list.
      if (last_key == "qop" && !(*quoted)["qop"]) {
        (*out)["qop"] += "," + v.substr(k, p - k);
        continue;
      }
      *error = "bare token '" + v.substr(k, p - k) + "'";
      return false;
    }
    ++p;
    std::string val;
    bool q = false;
    if (p < v.size() && v[p] == '"') {
      q = true;
      ++p;
      while (p < v.size() && v[p] != '"') {
        // A backslash takes the next character literally, so \" does not end the value.
        if (v[p] == '\\' && p + 1 < v.size()) ++p;
        val += v[p++];
      }
      if (p >= v.size()) { *error = "unterminated quoted value of " + key; return false; }
      ++p;
    } else {
      size_t s = p;
      while (p < v.size() && v[p] != ',' && v[p] != ' ') ++p;
      val = v.substr(s, p - s);
    }
    // A repeated directive fails the whole header instead of one value silently replacing the
    // other.
    if (out->count(key)) { *error = "directive " + key + " given twice"; return false; }
    (*out)[key] = val;
    (*quoted)[key] = q;
    last_key = key;
  }
  return true;
}

// With nonce_per_challenge the configured nonce is dropped, so the first challenge mints one.
DigestGuard::DigestGuard(const SimOptions& opt) : opt_(opt), nonce_(opt.nonce) {
  if (opt.nonce_per_challenge) nonce_.clear();
}

// This only clears the nonce, and only in per-challenge mode; the next challenge mints a fresh
// one, and a fixed nonce stays as it is.
void DigestGuard::new_nonce() {
  std::lock_guard<std::mutex> lock(m_);
  if (opt_.nonce_per_challenge) nonce_.clear();
}

std::string DigestGuard::challenge(bool fresh_nonce_wanted, bool stale) {
  std::lock_guard<std::mutex> lock(m_);
  // Nonces are the MD5 of a counter, so the same sequence repeats on every run; uses_ restarts
  // with each new nonce.
  if (opt_.nonce_per_challenge && (fresh_nonce_wanted || nonce_.empty())) {
    nonce_ = md5_hex("qoxsim-nonce-" + std::to_string(++seq_));
    uses_ = 0;
  }
  std::string h = "WWW-Authenticate: Digest realm=\"" + opt_.realm + "\", nonce=\"" + nonce_ + "\"";
  if (!opt_.algorithm.empty())
    h += opt_.algorithm_unquoted ? ", algorithm=" + opt_.algorithm : ", algorithm=\"" + opt_.algorithm + "\"";
  if (!opt_.qop.empty()) h += ", qop=\"" + opt_.qop + "\"";
  if (!opt_.opaque.empty()) h += ", opaque=\"" + opt_.opaque + "\"";
  // stale=TRUE tells the client its nonce was refused and that it should retry with the new one.
  if (stale) h += ", stale=TRUE";
  return h + "\r\n";
}

DigestVerdict DigestGuard::verify(const std::string& head, const std::string& method, const std::string& target) {
  DigestVerdict r;
  std::string value;
  // With no Authorization header the verdict stays at its defaults, with present false, and
  // nothing is logged.
  if (!find_header(head, "Authorization", &value)) return r;
  r.present = true;
  std::map<std::string, std::string> d;
  std::map<std::string, bool> q;
  std::string err;
  Ev ev("digest");
  auto finish = [&](bool ok, const std::string& why) {
    r.ok = ok;
    r.reason = why;
    ev.b("verified", ok).s("reason", why).emit();
    if (!ok && opt_.require_good_digest) check_failed("digest", why);
    return r;
  };
  // The 7-character prefix includes the blank, and the scheme name is matched in any case.
  if (value.size() < 7 || !ieq(value.substr(0, 7), "Digest ")) return finish(false, "not a Digest header");
  if (!parse_digest_params(value.substr(7), &d, &q, &err)) return finish(false, "unparsable: " + err);

  // Look-ups that never add a key, so "absent" stays absent.
  auto get = [&](const char* k) { auto it = d.find(k); return it == d.end() ? std::string() : it->second; };
  auto was_quoted = [&](const char* k) { auto it = q.find(k); return it != q.end() && it->second; };
  std::string nc = get("nc");
  ev.s("username", get("username")).s("uri", get("uri")).s("nonce", get("nonce")).s("nc", nc)
      .s("qop", get("qop")).s("algorithm", get("algorithm")).b("algorithm_quoted", was_quoted("algorithm"))
      .b("qop_quoted", was_quoted("qop")).s("cnonce", get("cnonce"));
  for (const char* need : {"username", "realm", "nonce", "uri", "response"})
    if (!d.count(need)) return finish(false, std::string("missing ") + need);

  std::lock_guard<std::mutex> lock(m_);
  // An empty nonce_ means none has been issued yet. Both nonce refusals set stale so the caller
  // can answer with a stale challenge.
  if (d["nonce"] != nonce_ || nonce_.empty()) {
    r.stale = true;
    return finish(false, "unknown nonce");
  }
  // uses_ grows only on a successful verify, so failed attempts do not use up a nonce.
  if (opt_.nonce_max_uses > 0 && uses_ >= opt_.nonce_max_uses) {
    r.stale = true;
    return finish(false, "nonce used up");
  }
  if (d["username"] != opt_.digest_user) return finish(false, "wrong user name");
  if (d["realm"] != opt_.realm) return finish(false, "wrong realm");
  // An empty uri is accepted; any other value must equal the request target exactly.
  if (!d["uri"].empty() && d["uri"] != target) return finish(false, "uri is neither empty nor the request target");
  if (!opt_.opaque.empty() && (!d.count("opaque") || d["opaque"] != opt_.opaque)) return finish(false, "opaque not returned");
  if (d.count("algorithm") && !d["algorithm"].empty()) {
    // When no algorithm was offered, only MD5 (in any case) is accepted.
    bool fits = opt_.algorithm.empty() ? ieq(d["algorithm"], "MD5") : ieq(d["algorithm"], opt_.algorithm);
    if (!fits) return finish(false, "algorithm " + d["algorithm"] + " was not offered");
  }
  std::string qop = d.count("qop") ? d["qop"] : "";
  unsigned long ncv = 0;
  // Without a qop offer, the client must send the plain form, with no qop, nc or cnonce.
  if (opt_.qop.empty()) {
    if (!qop.empty() || d.count("nc") || d.count("cnonce")) return finish(false, "qop, nc or cnonce without qop offered");
  } else {
    if (qop.empty()) return finish(false, "qop missing");
    // The qop must equal the whole offer or one entry of its comma list.
    if (qop != opt_.qop && split_list_contains(opt_.qop, qop).empty()) return finish(false, "qop " + qop + " was not offered");
    if (!((nc.size() == 8 || nc.size() == 9) && all_lower_hex(nc))) return finish(false, "nc is not 8 or 9 lower-case hex digits");
    if (!d.count("cnonce") || d["cnonce"].empty()) return finish(false, "cnonce missing");
    // nc is read as hexadecimal, so "0000000a" gives 10.
    ncv = std::strtoul(nc.c_str(), nullptr, 16);
    ev.i("nc_value", static_cast<long long>(ncv)).i("nc_digits", static_cast<long long>(nc.size()));
    if (ncv == 0) return finish(false, "nc is zero");
    // With nc_increasing, each accepted nc must exceed the last one accepted for the same nonce.
    if (opt_.nc_increasing && last_nc_.count(nonce_) && ncv <= last_nc_[nonce_]) return finish(false, "nc did not increase");
  }
  if (!all_lower_hex(d["response"]) || d["response"].size() != 32) return finish(false, "response is not 32 lower-case hex digits");

  // H(A1), plain or MD5-sess; the session variant in both published readings.
  std::string base = d["username"] + ":" + d["realm"] + ":" + opt_.digest_password;
  bool sess = ieq(opt_.algorithm, "MD5-sess");
  std::string ha1s[2];
  int n_ha1 = 0;
  if (!sess) {
    ha1s[n_ha1++] = md5_hex(base);
  } else {
    std::string tail = ":" + d["nonce"] + ":" + d["cnonce"];
    // sess_inner "raw" tries only the raw-digest reading and "hex" only the hex one; any other
    // value tries both, with the hex reading first at index 0.
    if (opt_.sess_inner != "raw") ha1s[n_ha1++] = md5_hex(md5_hex(base) + tail);
    if (opt_.sess_inner != "hex") ha1s[n_ha1++] = md5_hex(md5_raw(base) + tail);
  }
  std::string a2 = method + ":" + d["uri"];
  // auth-int hashes an empty body, so only requests without a body can match it.
  if (ieq(qop, "auth-int")) a2 += ":" + md5_hex("");
  std::string ha2 = md5_hex(a2);
  for (int k = 0; k < n_ha1; ++k) {
    std::string expect = qop.empty() ? md5_hex(ha1s[k] + ":" + d["nonce"] + ":" + ha2)
                                     : md5_hex(ha1s[k] + ":" + d["nonce"] + ":" + nc + ":" + d["cnonce"] + ":" + qop + ":" + ha2);
    if (expect == d["response"]) {
      // The event records which MD5-sess reading matched: index 1 is always the raw one, and with
      // "raw" index 0 is too.
      if (sess) ev.s("sess_inner", (opt_.sess_inner == "raw" || k == 1) ? "raw" : "hex");
      ++uses_;
      // nc is remembered only on success and only when a qop was used.
      if (!qop.empty()) last_nc_[nonce_] = ncv;
      return finish(true, "ok");
    }
  }
  return finish(false, "response does not match");
}
