// MD5 and SHA-256 through OpenSSL's libcrypto, as lower-case hexadecimal text.
#pragma once
#include <cstddef>
#include <string>

std::string md5_hex(const std::string& data);
std::string md5_raw(const std::string& data);  // the 16 raw bytes
std::string sha256_hex(const void* data, size_t len);

// SHA-256 over data that arrives in pieces (a transfer, block by block).
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  void add(const void* data, size_t len);
  std::string hex();  // of everything added; ends the stream
 private:
  void* ctx_;
};
