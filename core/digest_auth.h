// HTTP Digest authentication (RFC 2617, computed as its reference routines do).
//
// The caller owns the DigestAuthState (one per device conversation). parse_digest_challenge reads a 401's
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

// The directives of one challenge, as the server wrote them between the quotes (cut to
// the widths of the state's fields).
struct DigestChallenge {
  char realm[128];
  char nonce[128];
  char qop[16];
  char algorithm[16];
  char opaque[128];
};

enum DigestChallengeResult { DIGEST_CHALLENGE_READ, DIGEST_NO_REALM, DIGEST_NO_NONCE };
// Reads a challenge without storing it anywhere; usable only when READ.
DigestChallengeResult read_digest_challenge(const char* text, DigestChallenge* challenge);
// Makes the challenge the state's: its directives, a nonce count back at 0 when the
// nonce is new, and a fresh cnonce (1 to 4 lower-case hex digits).
void accept_digest_challenge(const DigestChallenge* challenge, DigestAuthState* state);
// read + accept. 0 when the challenge was read (it has realm and nonce), 1 otherwise
// (only a realm read before a missing nonce has replaced the state's realm then).
int parse_digest_challenge(const char* text, DigestAuthState* state);
// Writes the Authorization line and a NUL into `out`, which holds `capacity` bytes, and
// returns the line's length. A line that does not fit whole (NUL included) is not written
// cut: `out` is left empty and the result is 0. Each field is read at most to its record
// width. DIGEST_AUTHORIZATION_MAX is room for the longest line those widths allow.
enum { DIGEST_AUTHORIZATION_MAX = 1024 };
int build_digest_authorization(const DigestAuthState* state, char* out, int capacity);

// 16 digest bytes as 32 lower-case hex digits and a NUL.
void CvtHex(const unsigned char bin[16], char hex[33]);
// The request-digest as RFC 2617's reference routines compute it (DigestCalcHA1, then
// DigestCalcResponse): H(A1) with md5-sess when asked, H(A2) with auth-int when asked.
void digest_response(const char* nonce, const char* cnonce, const char* username,
                     const char* realm, const char* password, const char* algorithm,
                     const char* nc, const char* method, const char* qop, const char* uri,
                     const char* entity_body, char response[33]);
