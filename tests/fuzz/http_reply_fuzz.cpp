// A device's HTTP reply as http_get reads it (a NUL-terminated text of at most the
// response limit): its classification, for a 401 the challenge taken into the Digest
// state and the next Authorization line built from it, otherwise the status-page fields.
#include "core/http_client.h"
#include "fuzz_support.h"

namespace {
// The run layer's reply buffer holds 131,071 bytes and the NUL.
const size_t kResponseLimit = 131071;

void check_fields(const DeviceInfo& info) {
  const char* fields[] = {info.product_name, info.mac_address, info.software_version,
                          info.hardware_version, info.serial_number};
  for (const char* field : fields) FUZZ_CHECK(fuzz_terminated(field, 128));
}

void check_challenge_fields(const DigestChallenge& c) {
  FUZZ_CHECK(fuzz_terminated(c.realm, sizeof c.realm));
  FUZZ_CHECK(fuzz_terminated(c.nonce, sizeof c.nonce));
  FUZZ_CHECK(fuzz_terminated(c.qop, sizeof c.qop));
  FUZZ_CHECK(fuzz_terminated(c.algorithm, sizeof c.algorithm));
  FUZZ_CHECK(fuzz_terminated(c.opaque, sizeof c.opaque));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char* text = fuzz_text(data, size, kResponseLimit);
  DigestChallenge challenge;
  HttpStatusClass status = http_status(text, &challenge);
  FUZZ_CHECK(status == HTTP_NOT_HTTP11 || status == HTTP_NO_STATUS || status == HTTP_STATUS_OK ||
             status == HTTP_STATUS_CHALLENGE || status == HTTP_STATUS_OTHER);
  FUZZ_CHECK((status == HTTP_NOT_HTTP11) == (strncmp(text, "HTTP/1.1", 8) != 0));
  // The challenge record is optional; the verdict must not depend on it.
  FUZZ_CHECK(http_status(text, nullptr) == status);

  if (status == HTTP_STATUS_CHALLENGE) {
    check_challenge_fields(challenge);
    FUZZ_CHECK(strstr(text, challenge.realm) != nullptr);
    FUZZ_CHECK(strstr(text, challenge.nonce) != nullptr);
    // What http_get does next: the challenge becomes the conversation's, and the next
    // request carries credentials computed from it.
    DigestAuthState state;
    memset(&state, 0, sizeof state);
    snprintf(state.username, sizeof state.username, "admin");
    snprintf(state.password, sizeof state.password, "secret");
    accept_digest_challenge(&challenge, &state);
    FUZZ_CHECK(state.nonce_count == 0);
    FUZZ_CHECK(strcmp(state.realm, challenge.realm) == 0);
    state.nonce_count++;
    char* line = (char*)malloc(DIGEST_AUTHORIZATION_MAX);
    int length = build_digest_authorization(&state, line, DIGEST_AUTHORIZATION_MAX);
    FUZZ_CHECK(length > 0 && length < DIGEST_AUTHORIZATION_MAX);
    FUZZ_CHECK((size_t)length == strlen(line));
    FUZZ_CHECK(strncmp(line, "Authorization: Digest ", 22) == 0);
    FUZZ_CHECK(strcmp(line + length - 2, "\r\n") == 0);
    free(line);

    // The same header through the older entry point gives the same reading.
    DigestAuthState again;
    memset(&again, 0, sizeof again);
    FUZZ_CHECK(parse_digest_challenge(strstr(text, "WWW-Authenticate:"), &again) == 0);
    FUZZ_CHECK(strcmp(again.nonce, challenge.nonce) == 0);
  } else {
    DeviceInfo info;
    memset(&info, 0, sizeof info);
    update_device_info(text, &info);
    check_fields(info);
  }
  free(text);
  return 0;
}
