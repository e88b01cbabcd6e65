// The Digest challenge reader and the Authorization line built from what it read.
// Input: user name, password and uri (each up to a NUL; cut to their 127-character
// fields, as the dialogs cut them), then the challenge text. Every field the builder
// writes can so be as long as its record allows, from both sides.
#include "core/digest_auth.h"
#include "fuzz_support.h"

namespace {
// Takes the next NUL-terminated part of the input into field (cut to its size); false
// when no NUL is left, so the rest is the challenge.
bool take_part(const uint8_t** data, size_t* size, char* field, size_t field_size) {
  const uint8_t* nul = (const uint8_t*)memchr(*data, 0, *size);
  if (nul == nullptr) return false;
  size_t n = (size_t)(nul - *data);
  snprintf(field, field_size, "%.*s", (int)n, (const char*)*data);
  *size -= n + 1;
  *data = nul + 1;
  return true;
}

// The line in the documented room; with `tight`, also in heap blocks of exactly its size
// (it fits) and one byte less (refused, nothing written cut, nothing past the block).
void check_line(const DigestAuthState& state, bool tight) {
  char* line = (char*)malloc(DIGEST_AUTHORIZATION_MAX);
  int length = build_digest_authorization(&state, line, DIGEST_AUTHORIZATION_MAX);
  FUZZ_CHECK(length > 0 && length < DIGEST_AUTHORIZATION_MAX);
  FUZZ_CHECK((size_t)length == strlen(line));
  FUZZ_CHECK(strncmp(line, "Authorization: Digest username=\"", 32) == 0);
  FUZZ_CHECK(strcmp(line + length - 2, "\r\n") == 0);
  if (!tight) {
    free(line);
    return;
  }

  char* exact = (char*)malloc((size_t)length + 1);
  FUZZ_CHECK(build_digest_authorization(&state, exact, length + 1) == length);
  FUZZ_CHECK(strcmp(exact, line) == 0);
  free(exact);
  char* short_by_one = (char*)malloc((size_t)length);
  FUZZ_CHECK(build_digest_authorization(&state, short_by_one, length) == 0);
  FUZZ_CHECK(short_by_one[0] == '\0');
  free(short_by_one);
  free(line);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DigestAuthState state;
  memset(&state, 0, sizeof state);
  if (take_part(&data, &size, state.username, sizeof state.username) &&
      take_part(&data, &size, state.password, sizeof state.password))
    take_part(&data, &size, state.uri, sizeof state.uri);
  char* text = fuzz_text(data, size, size);

  DigestChallenge challenge;
  DigestChallengeResult result = read_digest_challenge(text, &challenge);
  FUZZ_CHECK(result == DIGEST_CHALLENGE_READ || result == DIGEST_NO_REALM ||
             result == DIGEST_NO_NONCE);
  FUZZ_CHECK(fuzz_terminated(challenge.realm, sizeof challenge.realm));
  FUZZ_CHECK(fuzz_terminated(challenge.nonce, sizeof challenge.nonce));
  FUZZ_CHECK(fuzz_terminated(challenge.qop, sizeof challenge.qop));
  FUZZ_CHECK(fuzz_terminated(challenge.algorithm, sizeof challenge.algorithm));
  FUZZ_CHECK(fuzz_terminated(challenge.opaque, sizeof challenge.opaque));
  FUZZ_CHECK((result == DIGEST_NO_REALM) == (strstr(text, "realm=\"") == nullptr));

  DigestAuthState parsed = state;
  int parse_result = parse_digest_challenge(text, &parsed);
  FUZZ_CHECK((parse_result == 0) == (result == DIGEST_CHALLENGE_READ));

  if (result == DIGEST_CHALLENGE_READ) {
    accept_digest_challenge(&challenge, &state);
    FUZZ_CHECK(state.nonce_count == 0);
    FUZZ_CHECK(fuzz_terminated(state.cnonce, sizeof state.cnonce));
    // The first request under this nonce, then a much later one: the count is written in
    // nine digits whatever its size.
    state.nonce_count = 1;
    check_line(state, true);
    state.nonce_count = 0xFFFFFFFFu;
    check_line(state, false);
    // The same nonce again keeps the count (credentials refused); a new one restarts it.
    accept_digest_challenge(&challenge, &state);
    FUZZ_CHECK(state.nonce_count == 0xFFFFFFFFu);
  } else {
    // Without a usable challenge the builder still sees whatever the state holds.
    check_line(parsed, true);
  }
  free(text);
  return 0;
}
