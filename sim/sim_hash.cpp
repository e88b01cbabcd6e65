/*
 * Wraps libcrypto's one-shot and incremental digests. It turns the raw digest bytes into
 * lower-case hex, two characters per byte, high nibble first.
 */
#include "sim_hash.h"

#include <openssl/evp.h>

namespace {
std::string digest(const EVP_MD* md, const void* data, size_t len) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  // n receives the digest length (16 for MD5, 32 for SHA-256), which sizes the returned string.
  EVP_Digest(data, len, out, &n, md, nullptr);
  return std::string(reinterpret_cast<char*>(out), n);
}

std::string to_hex(const std::string& raw) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}
}  // namespace

std::string md5_raw(const std::string& data) { return digest(EVP_md5(), data.data(), data.size()); }
std::string md5_hex(const std::string& data) { return to_hex(md5_raw(data)); }
std::string sha256_hex(const void* data, size_t len) { return to_hex(digest(EVP_sha256(), data, len)); }

// The context is kept behind void* and cast on each use. The constructor already starts SHA-256,
// so add can be called at once; hex finalises the context.
Sha256Stream::Sha256Stream() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha256(), nullptr); }
Sha256Stream::~Sha256Stream() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }
void Sha256Stream::add(const void* data, size_t len) { EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data, len); }
std::string Sha256Stream::hex() {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), out, &n);
  return to_hex(std::string(reinterpret_cast<char*>(out), n));
}
