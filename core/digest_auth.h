// HTTP Digest authentication (RFC 2617, computed as its reference routines do).
//
// One DigestAuthState per process (in AppState). parse_digest_challenge reads a 401's
// challenge from the "WWW-Authenticate:" header to the end of the reply;
// build_digest_authorization writes the whole Authorization line, CR LF included.
// Texts are NUL-terminated; a directive value longer than its field is cut to the field.
#pragma once
#include <stdint.h>

struct DigestAuthState {
  uint32_t nonce_count;
  char last_nonce[128];
  char nonce[128];
  char cnonce[128];
  char username[128];
  char password[128];
  char realm[128];
  char qop[16];
  char algorithm[16];
  char uri[128];
  char opaque[128];
};

// 0 when the challenge was read (it has realm and nonce), 1 otherwise.
int parse_digest_challenge(const char* text, DigestAuthState* state);
// Writes the Authorization line and a NUL into `out`, which holds `capacity` bytes, and
// returns the line's length. A line that does not fit whole (NUL included) is not written
// cut: `out` is left empty and the result is 0. Each field is read at most to its record
// width. DIGEST_AUTHORIZATION_MAX is room for the longest line those widths allow.
enum { DIGEST_AUTHORIZATION_MAX = 1024 };
int build_digest_authorization(const DigestAuthState* state, char* out, int capacity);

void CvtHex(const unsigned char bin[16], char hex[33]);
void DigestCalcHA1(const char* algorithm, const char* username, const char* realm,
                   const char* password, const char* nonce, const char* cnonce,
                   char ha1_hex[33]);
void DigestCalcResponse(const char ha1_hex[33], const char* nonce, const char* nc,
                        const char* cnonce, const char* qop, const char* method,
                        const char* uri, const char* entity_body, char response[33]);
void digest_response(const char* nonce, const char* cnonce, const char* username,
                     const char* realm, const char* password, const char* algorithm,
                     const char* nc, const char* method, const char* qop, const char* uri,
                     const char* entity_body, char response[33]);
