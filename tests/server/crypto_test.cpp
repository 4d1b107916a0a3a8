#include "server/security/crypto.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace tls {
namespace {

// Stored token, secret and code hashes are compared with these digests: a hash that changed would
// log every player out and lock every guest out of its account.
TEST(Sha256Hex, GivesTheStandardDigestOnEveryThread) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
  };
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        for (const auto& [text, digest] : cases) wrong[t] += Sha256Hex(text) != digest;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& [text, digest] : cases) EXPECT_EQ(Sha256Hex(text), digest) << text.size() << " bytes";
  for (int w : wrong) EXPECT_EQ(w, 0);
}

}  // namespace
}  // namespace tls
