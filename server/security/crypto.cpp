#include "server/security/crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <cstring>
#include <vector>

namespace tls {
namespace {

std::string ToHex(const unsigned char* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 0x0f]);
  }
  return out;
}

// Random bytes drawn from OpenSSL a block at a time: one generator call per block rather than per
// token keeps the call's fixed cost (locks, reseed checks) off hot paths like the store's writer.
// Bytes are wiped from the block as they are handed out.
bool RandomBytes(unsigned char* out, std::size_t size) {
  constexpr std::size_t kBlock = 512;
  thread_local std::array<unsigned char, kBlock> block{};
  thread_local std::size_t used = kBlock;
  if (size > kBlock) return RAND_bytes(out, static_cast<int>(size)) == 1;
  if (used + size > kBlock) {
    if (RAND_bytes(block.data(), static_cast<int>(kBlock)) != 1) return false;
    used = 0;
  }
  std::memcpy(out, block.data() + used, size);
  OPENSSL_cleanse(block.data() + used, size);
  used += size;
  return true;
}

// Draws symbols from an alphabet of `radix` by rejection sampling, so every symbol is equally likely.
std::string RandomSymbols(std::size_t count, std::string_view alphabet) {
  const unsigned limit = 256 - (256 % alphabet.size());
  std::string out;
  out.reserve(count);
  std::array<unsigned char, 64> buffer{};
  while (out.size() < count) {
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1) {
      return {};
    }
    for (unsigned char byte : buffer) {
      if (byte < limit && out.size() < count) {
        out.push_back(alphabet[byte % alphabet.size()]);
      }
    }
  }
  return out;
}

}  // namespace

std::string RandomHex(std::size_t bytes) {
  std::vector<unsigned char> buffer(bytes);
  if (!RandomBytes(buffer.data(), buffer.size())) return {};
  return ToHex(buffer.data(), buffer.size());
}

std::string RandomDigits(std::size_t count) { return RandomSymbols(count, "0123456789"); }

std::string RandomLetters(std::size_t count) { return RandomSymbols(count, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"); }

std::string RandomBase62(std::size_t count) {
  return RandomSymbols(count, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
}

std::string Sha256Hex(std::string_view text) {
  // Every session request hashes its token. The one-call digest looks the algorithm up in
  // OpenSSL's provider tables (under a lock) and allocates a context each time; the algorithm is
  // looked up once here and each thread keeps its context.
  static EVP_MD* const kSha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  struct Context {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(ctx); }
  };
  thread_local Context context;
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  unsigned int size = 0;
  const bool hashed = kSha256 && context.ctx && EVP_DigestInit_ex2(context.ctx, kSha256, nullptr) == 1 &&
                      EVP_DigestUpdate(context.ctx, text.data(), text.size()) == 1 &&
                      EVP_DigestFinal_ex(context.ctx, digest.data(), &size) == 1;
  if (!hashed) SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
  return ToHex(digest.data(), digest.size());
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace tls
