// Digest authentication: reading the device's challenge and answering it the way the
// RFC 2617 reference routines compute it (method always GET, empty uri and body).
#include "digest_auth.h"

#include <stdio.h>
#include <string.h>

#include "../platform/clock.h"
#include "md5.h"

enum { HASHLEN = 16 };

// ASCII-only, whole-text comparison without regard to case (no locale, no OS header).
static bool same_text_any_case(const char* a, const char* b) {
  for (;; a++, b++) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = (char)(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = (char)(y - 'A' + 'a');
    if (x != y) return false;
    if (x == '\0') return true;
  }
}

// Finds `name="` and copies the value up to the closing quote (or the end of the text)
// into field, cut to field_size - 1 characters. False when the directive is absent.
static bool quoted_value(const char* text, const char* name, char* field, int field_size) {
  char key[32];
  snprintf(key, sizeof key, "%s=\"", name);
  const char* at = strstr(text, key);
  if (!at) return false;
  const char* value = at + strlen(key);
  int n = 0;
  while (value[n] != '\0' && value[n] != '"' && n < field_size - 1) {
    field[n] = value[n];
    n++;
  }
  field[n] = '\0';
  return true;
}

DigestChallengeResult read_digest_challenge(const char* text, DigestChallenge* challenge) {
  memset(challenge, 0, sizeof *challenge);
  if (!quoted_value(text, "realm", challenge->realm, sizeof challenge->realm))
    return DIGEST_NO_REALM;
  if (!quoted_value(text, "nonce", challenge->nonce, sizeof challenge->nonce))
    return DIGEST_NO_NONCE;
  quoted_value(text, "algorithm", challenge->algorithm, sizeof challenge->algorithm);
  quoted_value(text, "qop", challenge->qop, sizeof challenge->qop);
  quoted_value(text, "opaque", challenge->opaque, sizeof challenge->opaque);
  return DIGEST_CHALLENGE_READ;
}

static void copy_text(char* field, size_t size, const char* text) {
  snprintf(field, size, "%s", text);
}

void accept_digest_challenge(const DigestChallenge* challenge, DigestAuthState* state) {
  copy_text(state->realm, sizeof state->realm, challenge->realm);
  copy_text(state->nonce, sizeof state->nonce, challenge->nonce);
  // A new nonce starts counting again; the same nonce coming back keeps the count, which
  // tells the caller that credentials sent under it were refused.
  if (strcmp(state->nonce, state->last_nonce) != 0) {
    copy_text(state->last_nonce, sizeof state->last_nonce, state->nonce);
    state->nonce_count = 0;
  }
  snprintf(state->cnonce, sizeof state->cnonce, "%x", (unsigned)random_next());
  copy_text(state->algorithm, sizeof state->algorithm, challenge->algorithm);
  copy_text(state->qop, sizeof state->qop, challenge->qop);
  copy_text(state->opaque, sizeof state->opaque, challenge->opaque);
}

int parse_digest_challenge(const char* text, DigestAuthState* state) {
  DigestChallenge challenge;
  DigestChallengeResult result = read_digest_challenge(text, &challenge);
  if (result == DIGEST_CHALLENGE_READ) {
    accept_digest_challenge(&challenge, state);
    return 0;
  }
  // The realm is read before the nonce is looked for, so a challenge without a nonce has
  // already replaced it, as the device's own reference code does.
  if (result == DIGEST_NO_NONCE) copy_text(state->realm, sizeof state->realm, challenge.realm);
  return 1;
}

static void md5_text(MD5_CTX* context, const char* text) {
  MD5Update(context, reinterpret_cast<const unsigned char*>(text), (uint32_t)strlen(text));
}

void CvtHex(const unsigned char bin[16], char hex[33]) {
  static const char DIGITS[] = "0123456789abcdef";
  for (int i = 0; i < HASHLEN; i++) {
    hex[i * 2] = DIGITS[(bin[i] >> 4) & 0xf];
    hex[i * 2 + 1] = DIGITS[bin[i] & 0xf];
  }
  hex[HASHLEN * 2] = '\0';
}

static void DigestCalcHA1(const char* algorithm, const char* username, const char* realm,
                   const char* password, const char* nonce, const char* cnonce,
                   char ha1_hex[33]) {
  MD5_CTX context;
  unsigned char ha1[HASHLEN];
  MD5Init(&context);
  md5_text(&context, username);
  md5_text(&context, ":");
  md5_text(&context, realm);
  md5_text(&context, ":");
  md5_text(&context, password);
  MD5Final(ha1, &context);
  if (same_text_any_case(algorithm, "md5-sess")) {
    // The session key hashes the raw first digest, not its hexadecimal text.
    MD5Init(&context);
    MD5Update(&context, ha1, HASHLEN);
    md5_text(&context, ":");
    md5_text(&context, nonce);
    md5_text(&context, ":");
    md5_text(&context, cnonce);
    MD5Final(ha1, &context);
  }
  CvtHex(ha1, ha1_hex);
}

static void DigestCalcResponse(const char ha1_hex[33], const char* nonce, const char* nc,
                        const char* cnonce, const char* qop, const char* method,
                        const char* uri, const char* entity_body, char response[33]) {
  MD5_CTX context;
  unsigned char digest[HASHLEN];
  char ha2_hex[33];

  MD5Init(&context);
  md5_text(&context, method);
  md5_text(&context, ":");
  md5_text(&context, uri);
  if (same_text_any_case(qop, "auth-int")) {
    char entity_hex[33];
    MD5_CTX body;
    MD5Init(&body);
    md5_text(&body, entity_body);
    MD5Final(digest, &body);
    CvtHex(digest, entity_hex);
    md5_text(&context, ":");
    md5_text(&context, entity_hex);
  }
  MD5Final(digest, &context);
  CvtHex(digest, ha2_hex);

  MD5Init(&context);
  md5_text(&context, ha1_hex);
  md5_text(&context, ":");
  md5_text(&context, nonce);
  md5_text(&context, ":");
  if (qop[0] != '\0') {
    md5_text(&context, nc);
    md5_text(&context, ":");
    md5_text(&context, cnonce);
    md5_text(&context, ":");
    md5_text(&context, qop);
    md5_text(&context, ":");
  }
  md5_text(&context, ha2_hex);
  MD5Final(digest, &context);
  CvtHex(digest, response);
}

void digest_response(const char* nonce, const char* cnonce, const char* username,
                     const char* realm, const char* password, const char* algorithm,
                     const char* nc, const char* method, const char* qop, const char* uri,
                     const char* entity_body, char response[33]) {
  char ha1_hex[33];
  DigestCalcHA1(algorithm, username, realm, password, nonce, cnonce, ha1_hex);
  DigestCalcResponse(ha1_hex, nonce, nc, cnonce, qop, method, uri, entity_body, response);
}

// The Authorization line is put together by appends that never pass the caller's
// capacity: each field goes in at most up to its record width, and a line that would not
// fit whole is refused rather than sent cut (a cut header is a malformed request).
struct LineBuffer {
  char* out;
  int capacity;
  int length;
  bool overflow;
};

static void put_bytes(LineBuffer* line, const char* text, int max) {
  if (line->overflow) return;
  int n = 0;
  while (n < max && text[n] != '\0') n++;
  // Room for the text and the NUL after it.
  if (n >= line->capacity - line->length) {
    line->overflow = true;
    return;
  }
  memcpy(line->out + line->length, text, (size_t)n);
  line->length += n;
  line->out[line->length] = '\0';
}

static void put_text(LineBuffer* line, const char* text) {
  put_bytes(line, text, (int)strlen(text));
}

int build_digest_authorization(const DigestAuthState* state, char* out, int capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  out[0] = '\0';
  char nc[10] = "";
  if (state->qop[0] != '\0') snprintf(nc, sizeof nc, "%09x", (unsigned)state->nonce_count);
  char response[33];
  digest_response(state->nonce, state->cnonce, state->username, state->realm, state->password,
                  state->algorithm, nc, "GET", state->qop, state->uri, "", response);

  LineBuffer line = {out, capacity, 0, false};
  put_text(&line, "Authorization: Digest username=\"");
  put_bytes(&line, state->username, (int)sizeof state->username);
  put_text(&line, "\",realm=\"");
  put_bytes(&line, state->realm, (int)sizeof state->realm);
  put_text(&line, "\",nonce=\"");
  put_bytes(&line, state->nonce, (int)sizeof state->nonce);
  put_text(&line, "\",uri=\"");
  put_bytes(&line, state->uri, (int)sizeof state->uri);
  put_text(&line, "\",algorithm=\"");
  put_bytes(&line, state->algorithm, (int)sizeof state->algorithm);
  put_text(&line, "\",response=\"");
  put_bytes(&line, response, (int)sizeof response);
  put_text(&line, "\"");
  if (state->opaque[0] != '\0') {
    put_text(&line, ",opaque=\"");
    put_bytes(&line, state->opaque, (int)sizeof state->opaque);
    put_text(&line, "\"");
  }
  if (state->qop[0] != '\0') {
    put_text(&line, ",qop=");
    put_bytes(&line, state->qop, (int)sizeof state->qop);
    put_text(&line, ",nc=");
    put_bytes(&line, nc, (int)sizeof nc);
    put_text(&line, ",cnonce=\"");
    put_bytes(&line, state->cnonce, (int)sizeof state->cnonce);
    put_text(&line, "\"");
  }
  put_text(&line, "\r\n");
  if (line.overflow) {
    out[0] = '\0';
    return 0;
  }
  return line.length;
}
