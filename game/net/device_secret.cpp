/*
 * Draws 32 random bytes and writes each as two hex digits, high half first, so byte 0x3f becomes
 * "3f".
 */
#include "game/net/device_secret.hpp"

#include <openssl/rand.h>

#include <array>

std::string NewDeviceSecret() {
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0F]);
  }
  return out;
}
