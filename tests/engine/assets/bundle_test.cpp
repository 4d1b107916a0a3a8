/*
 * Checks the bundle format in both directions: entries go through Serialize to bytes, and Parse
 * turns those bytes back into entries that can be looked up by key. The failure tests start from
 * one well-formed sample, damage a single field at a known offset, and expect a specific error
 * with no bundle. The offsets therefore depend on the first sample entry, so changing its key
 * means changing the constants too. Further tests cover an empty bundle, keys that the writer
 * refuses, and input cut at each possible length.
 */
#include "engine/assets/bundle.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using tl::AssetType;
using tl::Bundle;
using tl::BundleEntry;
using tl::BundleError;

std::vector<BundleEntry> SampleEntries() {
  // The first payload holds zero bytes, so its length of 14 is given explicitly; a plain literal
  // would end at the first zero. The other two entries cover missing meta and a payload that is
  // empty altogether.
  return {
      {"ui/button_green", AssetType::Sprite, std::string("\x89PNG\r\n\x1a\n\0\0body", 14), R"({"width":4})"},
      {"audio/click", AssetType::Audio, "RIFF....WAVE", ""},
      {"data/empty", AssetType::Json, "", ""},
  };
}

// EXPECT_TRUE records a failure but does not stop, so a broken Serialize shows up here as well as
// in the test that uses the bytes.
std::string SampleBytes() {
  auto written = Bundle::Serialize(SampleEntries());
  EXPECT_TRUE(written.ok()) << written.message;
  return written.bytes;
}

// Overwrites size bytes in place, lowest byte first: PutUint(b, 12, 4, 4) leaves 04 00 00 00 at
// offsets 12 to 15. The string never grows, so at + size must not exceed its length.
void PutUint(std::string& bytes, std::size_t at, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) {
    bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
  }
}

// Offsets inside SampleBytes(): header 16, then the first entry's key length (2) and key (15).
constexpr std::size_t kFirstEntry = 16;
// 16 + 2 + 15 + 2 = 35, the last 2 being the type byte at 33 and the byte after it. Four 8-byte
// fields follow: data offset at 35, data size at 43, meta offset at 51 and meta size at 59.
constexpr std::size_t kFirstDataOffset = kFirstEntry + 2 + 15 + 2;

TEST(Bundle, RoundTripKeepsEveryEntryByteForByte) {
  const auto entries = SampleEntries();
  auto parsed = Bundle::Parse(SampleBytes());
  ASSERT_TRUE(parsed.ok()) << parsed.message;
  const Bundle& bundle = *parsed.bundle;
  ASSERT_EQ(bundle.Entries().size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Comparing by index also pins the order: parsing must keep the entries in the order they were
    // written.
    EXPECT_EQ(bundle.Entries()[i].key, entries[i].key);
    const auto* entry = bundle.Find(entries[i].key);
    // ASSERT rather than EXPECT, because the lines below dereference the pointer.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->type, entries[i].type);
    EXPECT_EQ(bundle.Data(*entry), entries[i].data);
    EXPECT_EQ(bundle.Meta(*entry), entries[i].meta);
  }
  EXPECT_EQ(bundle.Find("ui/missing"), nullptr);
}

TEST(Bundle, AnEmptyBundleRoundTrips) {
  auto written = Bundle::Serialize({});
  ASSERT_TRUE(written.ok());
  auto parsed = Bundle::Parse(written.bytes);
  ASSERT_TRUE(parsed.ok()) << parsed.message;
  EXPECT_TRUE(parsed.bundle->Entries().empty());
}

TEST(Bundle, SerializeRefusesBadAndDuplicateKeys) {
  EXPECT_EQ(Bundle::Serialize({{"../up", AssetType::Text, "x", ""}}).error, BundleError::BadKey);
  // The two entries differ in type and data, so the key alone decides what counts as a duplicate.
  EXPECT_EQ(Bundle::Serialize({{"a", AssetType::Text, "x", ""}, {"a", AssetType::Json, "y", ""}}).error,
            BundleError::DuplicateKey);
}

struct MalformedCase {
  const char* name;
  // Takes the sample by value and returns the damaged copy, so one case cannot affect the next.
  std::function<std::string(std::string)> damage;
  BundleError expected;
};

TEST(Bundle, MalformedBytesAreRefusedCleanly) {
  // The expected errors also pin the order of checks. Cutting at kFirstEntry + 10 leaves 10 bytes
  // for three entries, so the count is refused before an entry is read. A count of 4 is small
  // enough to pass that check and fails later as Truncated.
  const MalformedCase cases[] = {
      {"empty", [](std::string) { return std::string(); }, BundleError::Truncated},
      {"half a header", [](std::string b) { return b.substr(0, 11); }, BundleError::Truncated},
      {"cut inside the entry table", [](std::string b) { return b.substr(0, kFirstEntry + 10); },
       BundleError::TooManyEntries},
      {"cut inside the data", [](std::string b) { return b.substr(0, b.size() - 3); }, BundleError::OutOfRange},
      {"wrong magic", [](std::string b) { b[0] = 'X'; return b; }, BundleError::BadMagic},
      {"newer version", [](std::string b) { PutUint(b, 8, 2, 4); return b; }, BundleError::UnsupportedVersion},
      {"huge count", [](std::string b) { PutUint(b, 12, 0xffffffff, 4); return b; }, BundleError::TooManyEntries},
      {"count one too many", [](std::string b) { PutUint(b, 12, 4, 4); return b; }, BundleError::Truncated},
      {"key length past the end", [](std::string b) { PutUint(b, kFirstEntry, 0xffff, 2); return b; },
       BundleError::Truncated},
      {"zero key length", [](std::string b) { PutUint(b, kFirstEntry, 0, 2); return b; }, BundleError::BadKey},
      {"key with ..", [](std::string b) { b[kFirstEntry + 2] = '.'; b[kFirstEntry + 3] = '.'; return b; },
       BundleError::BadKey},
      {"unknown type", [](std::string b) { b[kFirstEntry + 17] = 99; return b; }, BundleError::BadType},
      {"offset past the end", [](std::string b) { PutUint(b, kFirstDataOffset, b.size() + 1, 8); return b; },
       BundleError::OutOfRange},
      {"offset into the table", [](std::string b) { PutUint(b, kFirstDataOffset, 0, 8); return b; },
       BundleError::OutOfRange},
      {"size past the end", [](std::string b) { PutUint(b, kFirstDataOffset + 8, b.size(), 8); return b; },
       BundleError::OutOfRange},
      {"offset plus size overflows",
       [](std::string b) {
         // The sum wraps: 0xfffffffffffffff0 + 0x20 is 0x10 in 64 bits. A check on offset + size
         // alone would see 16, well inside the file, and accept the range.
         PutUint(b, kFirstDataOffset, 0xfffffffffffffff0ull, 8);
         PutUint(b, kFirstDataOffset + 8, 0x20, 8);
         return b;
       },
       BundleError::OutOfRange},
      {"huge size", [](std::string b) { PutUint(b, kFirstDataOffset + 8, ~0ull, 8); return b; },
       BundleError::OutOfRange},
      {"meta past the end", [](std::string b) { PutUint(b, kFirstDataOffset + 24, 1000, 8); return b; },
       BundleError::OutOfRange},
      {"duplicate key",
       [](std::string) {
         // Serialize refuses duplicates, so build the bytes of two entries named "a" by hand.
         std::string b = std::string(Bundle::kMagic) + std::string("\1\0\0\0\2\0\0\0", 8);
         for (int i = 0; i < 2; ++i) {
           // One entry is key length 1, the key "a", type 5, a zero byte, then 32 zero bytes for
           // the two offset and size pairs. The explicit length 5 keeps the embedded zeros.
           b += std::string("\1\0a\5\0", 5) + std::string(32, '\0');
         }
         return b;
       },
       BundleError::DuplicateKey},
  };
  for (const auto& c : cases) {
    auto parsed = Bundle::Parse(c.damage(SampleBytes()));
    EXPECT_EQ(parsed.error, c.expected) << c.name << ": " << parsed.message;
    // A refusal must leave no half-built bundle behind and must say why.
    EXPECT_FALSE(parsed.bundle.has_value()) << c.name;
    EXPECT_FALSE(parsed.message.empty()) << c.name;
  }
}

TEST(Bundle, EveryTruncationIsRefusedWithoutReadingPastTheEnd) {
  const std::string bytes = SampleBytes();
  // Starts at the empty string and stops one byte short of the full length, which is the only
  // prefix that should parse.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    EXPECT_FALSE(Bundle::Parse(bytes.substr(0, length)).ok()) << "length " << length;
  }
}

}  // namespace
