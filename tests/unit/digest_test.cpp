// Digest authentication: the RFC 2617 worked example, and the Authorization line checked
// against a response computed here with OpenSSL's MD5 from the RFC's formulas.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "core/digest_auth.h"
#include "platform/clock.h"

namespace {

// Returns the digest as lowercase hex, high nibble first, two characters per byte. For MD5, n is
// 16, which gives the 32-character form that HA1, HA2 and the response take in the formulas below.
std::string md5_hex(const std::string& text) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  EVP_Digest(text.data(), text.size(), d, &n, EVP_md5(), nullptr);
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (unsigned i = 0; i < n; i++) {
    s += digits[d[i] >> 4];
    s += digits[d[i] & 15];
  }
  return s;
}

// Returns the same digest as raw bytes rather than hex. The MD5-sess branch hashes these 16 raw
// bytes, not their hex, so the two helpers cannot stand in for each other.
std::string md5_raw(const std::string& text) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  EVP_Digest(text.data(), text.size(), d, &n, EVP_md5(), nullptr);
  return std::string(reinterpret_cast<char*>(d), n);
}

// Lowercases ASCII so algorithm and qop compare without regard to case; "mD5-SeSs" becomes
// "md5-sess". The cast to unsigned char keeps tolower defined for bytes above 127.
std::string lower(std::string s) {
  for (char& c : s) c = (char)tolower((unsigned char)c);
  return s;
}

// RFC 2617 section 3.2.2, method GET and an empty body, as the device is answered (the
// uri is empty too, but for the widest record).
std::string reference_response(const std::string& user, const std::string& realm,
                               const std::string& password, const std::string& nonce,
                               const std::string& cnonce, const std::string& algorithm,
                               const std::string& qop, const std::string& nc,
                               const std::string& uri = "") {
  std::string ha1 = md5_hex(user + ":" + realm + ":" + password);
  // Only MD5-sess in any case takes this branch. Its HA1 is the hex digest of the raw MD5 of
  // user:realm:password, joined with nonce and cnonce. An empty algorithm or "MD5" keeps the plain
  // HA1.
  if (lower(algorithm) == "md5-sess")
    ha1 = md5_hex(md5_raw(user + ":" + realm + ":" + password) + ":" + nonce + ":" + cnonce);
  std::string a2 = "GET:" + uri;
  // Only a whole "auth-int" appends the hash of the empty body. A list such as "auth,auth-int"
  // does not match, so it gets the auth form of A2 but is still hashed whole as the qop text
  // below.
  if (lower(qop) == "auth-int") a2 += ":" + md5_hex("");
  std::string ha2 = md5_hex(a2);
  // Without qop, the response leaves out nc, cnonce and qop and hashes only HA1, the nonce and
  // HA2.
  if (qop.empty()) return md5_hex(ha1 + ":" + nonce + ":" + ha2);
  return md5_hex(ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":" + qop + ":" + ha2);
}

// The buffer is filled with 'Z' first, so the strlen check fails unless the builder ends the line
// with a NUL. The returned string holds exactly the n bytes reported.
std::string build(const DigestAuthState& s) {
  char out[DIGEST_AUTHORIZATION_MAX];
  memset(out, 'Z', sizeof out);
  int n = build_digest_authorization(&s, out, (int)sizeof out);
  EXPECT_EQ((int)strlen(out), n);
  return std::string(out, n);
}

// Holds the inputs of one expected Authorization line. nc is numeric and is formatted only when
// qop is non-empty.
struct Expect {
  std::string user, realm, password, nonce, cnonce, algorithm, qop, opaque;
  unsigned nc;
  std::string uri = "";
};

std::string expected_line(const Expect& e) {
  char nc[16] = "";
  // Nine lowercase hex digits, zero-padded: nc 1 gives "000000001" and 0xffffffff gives
  // "0ffffffff". Without qop, nc stays empty and is neither hashed nor printed.
  if (!e.qop.empty()) snprintf(nc, sizeof nc, "%09x", e.nc);
  // The builder must match this order exactly: username, realm, nonce, uri, algorithm (printed
  // even when empty, as algorithm=""), then response. Opaque and the qop trio follow only when
  // present.
  std::string line = "Authorization: Digest username=\"" + e.user + "\",realm=\"" + e.realm +
                     "\",nonce=\"" + e.nonce + "\",uri=\"" + e.uri + "\",algorithm=\"" + e.algorithm +
                     "\",response=\"" +
                     reference_response(e.user, e.realm, e.password, e.nonce, e.cnonce,
                                        e.algorithm, e.qop, nc, e.uri) +
                     "\"";
  if (!e.opaque.empty()) line += ",opaque=\"" + e.opaque + "\"";
  // qop is written unquoted and cnonce quoted. Both appear only with a qop, like nc.
  if (!e.qop.empty()) line += ",qop=" + e.qop + ",nc=" + nc + ",cnonce=\"" + e.cnonce + "\"";
  return line + "\r\n";
}

// SetUp fixes the random value that the expectations below show as the cnonce "1234". TearDown
// calls random_fix(-1).
class Digest : public ::testing::Test {
 protected:
  DigestAuthState state{};
  void SetUp() override { random_fix(0x1234); }
  void TearDown() override { random_fix(-1); }
  void credentials(const char* user, const char* password) {
    snprintf(state.username, sizeof state.username, "%s", user);
    snprintf(state.password, sizeof state.password, "%s", password);
  }
  // What the HTTP client does before each authorised request.
  std::string next_request_line() {
    // The count is raised before building. Parsing leaves it at 0, so the first line after a
    // challenge carries nc 1.
    state.nonce_count++;
    return build(state);
  }
};

// The response comes back as 32 hex digits plus a NUL, hence the 33-byte buffer.
TEST_F(Digest, Rfc2617WorkedExample) {
  char response[33];
  digest_response("dcd98b7102dd2f0e8b11d0f600bfb0c093", "0a4f113b", "Mufasa",
                  "testrealm@host.com", "Circle Of Life", "", "00000001", "GET", "auth",
                  "/dir/index.html", "", response);
  EXPECT_STREQ("6629fae49393a05397450978507c4ef1", response);
}

// Each case parses one challenge and compares the first request line with one built independently
// from the RFC formulas.
TEST_F(Digest, HeaderCases) {
  struct Case {
    const char* name;
    const char* challenge;
    Expect expect;
  } cases[] = {
      {"no qop", "WWW-Authenticate: Digest realm=\"QOX\", nonce=\"abc123\"\r\n\r\n",
       {"admin", "QOX", "secret", "abc123", "1234", "", "", "", 1}},
      {"qop auth",
       "WWW-Authenticate: Digest realm=\"QOX Phone\", nonce=\"5f2a\", qop=\"auth\"\r\n",
       {"admin", "QOX Phone", "secret", "5f2a", "1234", "", "auth", "", 1}},
      {"qop auth-int, algorithm MD5",
       "WWW-Authenticate: Digest qop=\"auth-int\", algorithm=\"MD5\", realm=\"r\", "
       "nonce=\"n1\"",
       {"admin", "r", "secret", "n1", "1234", "MD5", "auth-int", "", 1}},
      {"MD5-sess in mixed case",
       "WWW-Authenticate: Digest realm=\"r\",nonce=\"n2\",algorithm=\"mD5-SeSs\",qop=\"auth\"",
       {"admin", "r", "secret", "n2", "1234", "mD5-SeSs", "auth", "", 1}},
      {"opaque", "WWW-Authenticate: Digest realm=\"r\",nonce=\"n3\",opaque=\"0p4qu3\"",
       {"admin", "r", "secret", "n3", "1234", "", "", "0p4qu3", 1}},
      {"qop list kept whole",
       "WWW-Authenticate: Digest realm=\"r\",nonce=\"n4\",qop=\"auth,auth-int\"",
       {"admin", "r", "secret", "n4", "1234", "", "auth,auth-int", "", 1}},
      {"unquoted algorithm counts as absent",
       "WWW-Authenticate: Digest realm=\"r\",nonce=\"n5\",algorithm=MD5-sess",
       {"admin", "r", "secret", "n5", "1234", "", "", "", 1}},
      {"first occurrence wins",
       "WWW-Authenticate: Digest realm=\"first\",nonce=\"n6\"\r\n"
       "WWW-Authenticate: Digest realm=\"second\",nonce=\"n7\"",
       {"admin", "first", "secret", "n6", "1234", "", "", "", 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh state per case keeps one case's fields from leaking into the next.
    state = DigestAuthState{};
    credentials("admin", "secret");
    // A return of 0 means the challenge was accepted. A missing realm or nonce returns 1, as
    // tested further down.
    ASSERT_EQ(0, parse_digest_challenge(c.challenge, &state));
    EXPECT_EQ(0u, state.nonce_count);
    EXPECT_EQ(expected_line(c.expect), next_request_line());
  }
}

TEST_F(Digest, NonceCountRunsUnderOneNonceAndRestartsWithANewOne) {
  credentials("admin", "pw");
  const char* first = "WWW-Authenticate: Digest realm=\"r\",nonce=\"one\",qop=\"auth\"";
  ASSERT_EQ(0, parse_digest_challenge(first, &state));
  Expect e{"admin", "r", "pw", "one", "1234", "", "auth", "", 0};
  for (unsigned nc = 1; nc <= 3; nc++) {
    e.nc = nc;
    std::string line = next_request_line();
    EXPECT_EQ(expected_line(e), line);
  }
  // A fourth line under the same nonce carries nc 4, so the count keeps running across requests.
  EXPECT_NE(std::string::npos, next_request_line().find(",nc=000000004,"));

  // The same nonce again (credentials refused): the count stays, a new cnonce is made.
  random_fix(0xbeef);
  ASSERT_EQ(0, parse_digest_challenge(first, &state));
  EXPECT_EQ(4u, state.nonce_count);
  EXPECT_STREQ("beef", state.cnonce);

  // A new nonce: counting starts again at 1.
  random_fix(7);
  ASSERT_EQ(0, parse_digest_challenge(
                   "WWW-Authenticate: Digest realm=\"r\",nonce=\"two\",qop=\"auth\"", &state));
  // A nonce that differs from last_nonce resets the count to 0. The next line therefore carries nc
  // 1 with the cnonce "7" from random_fix(7).
  EXPECT_EQ(0u, state.nonce_count);
  EXPECT_STREQ("two", state.last_nonce);
  e.nonce = "two";
  e.cnonce = "7";
  e.nc = 1;
  EXPECT_EQ(expected_line(e), next_request_line());
}

TEST_F(Digest, FieldsOfAnEarlierChallengeDoNotLinger) {
  credentials("admin", "pw");
  ASSERT_EQ(0, parse_digest_challenge(
                   "WWW-Authenticate: Digest realm=\"r\",nonce=\"a\",opaque=\"op\",qop=\"auth\","
                   "algorithm=\"MD5-sess\"",
                   &state));
  EXPECT_NE(std::string::npos, next_request_line().find(",opaque=\"op\""));
  // This second challenge has no opaque, qop or algorithm, and all three must be cleared. The
  // nonce is unchanged, and e.nc of 2 plays no part because qop is now empty.
  ASSERT_EQ(0, parse_digest_challenge("WWW-Authenticate: Digest realm=\"r\",nonce=\"a\"", &state));
  EXPECT_STREQ("", state.opaque);
  EXPECT_STREQ("", state.qop);
  EXPECT_STREQ("", state.algorithm);
  Expect e{"admin", "r", "pw", "a", "1234", "", "", "", 2};
  EXPECT_EQ(expected_line(e), next_request_line());
}

// When the nonce is missing, the call is refused and neither stored field changes.
TEST_F(Digest, ChallengeWithoutRealmOrNonceIsRefused) {
  strcpy(state.realm, "old realm");
  strcpy(state.nonce, "old nonce");
  EXPECT_EQ(1, parse_digest_challenge("WWW-Authenticate: Digest nonce=\"n\"", &state));
  EXPECT_STREQ("old realm", state.realm);
  EXPECT_STREQ("old nonce", state.nonce);
  // realm is read before nonce is looked for, so it is already replaced.
  EXPECT_EQ(1, parse_digest_challenge("WWW-Authenticate: Digest realm=\"new\"", &state));
  EXPECT_STREQ("new", state.realm);
  EXPECT_STREQ("old nonce", state.nonce);
  // Unquoted values count as absent, so a realm and nonce without quotes are refused too.
  EXPECT_EQ(1, parse_digest_challenge("WWW-Authenticate: Digest realm=new, nonce=n", &state));
}

// Over-long values are cut to their field width minus the NUL: 127 characters for realm, nonce and
// opaque, and 15 for qop and algorithm. The cut qop "auth-int-and-th" is no longer auth-int, and
// "MD5-sess-and-mo" is not MD5-sess, so the plain HA1 and the auth form of A2 apply.
TEST_F(Digest, OverLongValuesAreCutToTheirFields) {
  std::string realm(300, 'R'), nonce(200, 'N'), qop = "auth-int-and-then-some",
                               alg = "MD5-sess-and-more-text";
  std::string text = "WWW-Authenticate: Digest realm=\"" + realm + "\",nonce=\"" + nonce +
                     "\",qop=\"" + qop + "\",algorithm=\"" + alg + "\",opaque=\"" + realm + "\"";
  credentials("admin", "pw");
  ASSERT_EQ(0, parse_digest_challenge(text.c_str(), &state));
  EXPECT_EQ(realm.substr(0, 127), state.realm);
  EXPECT_EQ(nonce.substr(0, 127), state.nonce);
  EXPECT_EQ(realm.substr(0, 127), state.opaque);
  EXPECT_EQ(qop.substr(0, 15), state.qop);
  EXPECT_EQ(alg.substr(0, 15), state.algorithm);
  Expect e{"admin", realm.substr(0, 127), "pw", nonce.substr(0, 127), "1234",
           alg.substr(0, 15), qop.substr(0, 15), realm.substr(0, 127), 1};
  EXPECT_EQ(expected_line(e), next_request_line());
}

TEST_F(Digest, UnterminatedValueRunsToTheEndOfTheText) {
  // With the closing quote missing, the realm value runs to the end of the text and reads "open".
  ASSERT_EQ(0, parse_digest_challenge("WWW-Authenticate: Digest nonce=\"n\", realm=\"open", &state));
  EXPECT_STREQ("open", state.realm);
}

// Every text field at its full width, qop and opaque present, the largest nonce count:
// the longest line the record allows.
DigestAuthState widest_state() {
  DigestAuthState s;
  // Every byte starts as 'x'. Writing a NUL at offset sizeof s.nonce - 1 in each of the eight wide
  // fields, and at the last byte of qop and algorithm, gives each field its longest possible
  // string.
  memset(&s, 'x', sizeof s);
  // The largest count prints as the widest nc, "0ffffffff".
  s.nonce_count = 0xffffffffu;
  char* wide[] = {s.last_nonce, s.nonce, s.cnonce, s.username, s.password,
                  s.realm, s.uri, s.opaque};
  for (char* f : wide) f[sizeof s.nonce - 1] = '\0';
  s.qop[sizeof s.qop - 1] = '\0';
  s.algorithm[sizeof s.algorithm - 1] = '\0';
  return s;
}

// The expectation is made from the record's own widths, so a wider field that no longer
// fits the bound shows up here as a refused (empty) line.
TEST_F(Digest, WidestLineIsWrittenWholeWithinTheBound) {
  DigestAuthState s = widest_state();
  ASSERT_EQ(127u, strlen(s.username));
  ASSERT_EQ(15u, strlen(s.qop));
  Expect e{s.username, s.realm, s.password, s.nonce, s.cnonce, s.algorithm, s.qop, s.opaque,
           s.nonce_count, s.uri};
  std::string line = build(s);
  EXPECT_EQ(expected_line(e), line);
  EXPECT_NE(std::string::npos, line.find(",nc=0ffffffff,"));
  // Strictly below the bound, so the terminating NUL also fits.
  EXPECT_LT(line.size(), (size_t)DIGEST_AUTHORIZATION_MAX);
}

// Too little room: nothing is written past the capacity, and a line that does not fit
// whole is refused (empty, 0) rather than sent cut.
TEST_F(Digest, TooSmallCapacityRefusesTheLine) {
  DigestAuthState s = widest_state();
  const std::string whole = build(s);
  ASSERT_FALSE(whole.empty());
  // need includes the NUL, so only the case with capacity equal to need should succeed.
  const int need = (int)whole.size() + 1;  // the line and its NUL
  // Bytes past the capacity are filled with '#' and must still hold '#' after the call, which
  // catches any write beyond the bound.
  const int guard = 32;
  struct Case {
    const char* name;
    int capacity;
    bool fits;
  } cases[] = {
      {"exactly the line and its NUL", need, true},
      {"no room for the NUL", need - 1, false},
      {"the CR LF cut", need - 2, false},
      {"inside the opaque value", need - 120, false},
      {"half the line", need / 2, false},
      {"one byte", 1, false},
      {"no byte", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> buffer((size_t)(c.capacity + guard), '#');
    int n = build_digest_authorization(&s, buffer.data(), c.capacity);
    if (c.fits) {
      EXPECT_EQ((int)whole.size(), n);
      EXPECT_EQ(whole, std::string(buffer.data()));
    } else {
      EXPECT_EQ(0, n);
      // A refused line must still leave an empty string when there is room for one byte. With
      // capacity 0, not even that byte may be written.
      if (c.capacity > 0) EXPECT_EQ('\0', buffer[0]);
    }
    for (int i = c.capacity; i < c.capacity + guard; i++) {
      ASSERT_EQ('#', buffer[(size_t)i]) << "byte " << i << " written past the capacity";
    }
  }
}

TEST(DigestHex, CvtHexIsLowerCaseHighDigitFirst) {
  unsigned char bin[16];
  // Byte 0 is 10, giving "0a"; byte 1 is 27, giving "1b"; byte 15 is 265, which wraps to 9 and
  // gives "09". CvtHex writes 32 digits and a NUL, which fits in the 34-byte buffer.
  for (int i = 0; i < 16; i++) bin[i] = (unsigned char)(i * 17 + 10);
  char hex[34];
  memset(hex, '#', sizeof hex);
  CvtHex(bin, hex);
  EXPECT_STREQ("0a1b2c3d4e5f708192a3b4c5d6e7f809", hex);
}

}  // namespace
