/*
 * Hashes bytes with OpenSSL and checks the text form of such a hash.
 */
#include "engine/assets/sha256.hpp"

#include <openssl/evp.h>

#include <array>
#include <cstdlib>

namespace tl {

std::string Sha256Hex(std::string_view bytes) {
  // The buffer has room for OpenSSL's longest digest; `length` tells how many bytes were filled.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  const int ok = EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  // EVP_Digest fails only when OpenSSL cannot allocate, which the rest of the program cannot survive.
  if (ok != 1) {
    std::abort();
  }
  constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // The high half goes first: byte 0x3a becomes "3a".
    text.push_back(kHex[digest[i] >> 4]);
    text.push_back(kHex[digest[i] & 0x0f]);
  }
  return text;
}

bool IsSha256Hex(std::string_view text) {
  // 32 digest bytes at two digits each.
  if (text.size() != 64) {
    return false;
  }
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

}  // namespace tl
