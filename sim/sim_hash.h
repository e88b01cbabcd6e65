// MD5 and SHA-256 through OpenSSL's libcrypto, as lower-case hexadecimal text.
#pragma once
#include <cstddef>
#include <string>

std::string md5_hex(const std::string& data);
std::string md5_raw(const std::string& data);  // the 16 raw bytes
std::string sha256_hex(const void* data, size_t len);
