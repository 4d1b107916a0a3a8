/*
 * Writes and reads bundles: a header, a table of entries, then one blob holding each entry's data
 * followed by its metadata. Serialize checks the entries and sizes first, then writes absolute
 * offsets that match the order of the blob. Parse walks the same layout through a bounds-checked
 * cursor, stops at the first fault it meets, and keeps the bytes only once the ranges are checked.
 * Find, Data and Meta then look up entries and slice those bytes.
 */
#include "engine/assets/bundle.hpp"

#include "engine/assets/asset_key.hpp"

namespace tl {
namespace {

// Magic, then a 4-byte version and a 4-byte entry count. Serialize derives the first blob offset
// from this size.
constexpr std::size_t kHeaderSize = 16;
// Everything of an entry but its key bytes.
constexpr std::size_t kEntryFixedSize = 2 + 1 + 1 + 8 * 4;

// Writes the low byte first: 0x0102 in 2 bytes becomes 02 01. Bits above the given width are
// dropped.
void PutUint(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  }
}

// Reads little-endian integers from a byte range, failing instead of reading past its end.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes(bytes) {}

  bool Uint(int size, std::uint64_t& value) {
    // Position never passes the end, so this subtraction cannot wrap. A failed read leaves the
    // position where it was.
    if (bytes.size() - position < static_cast<std::size_t>(size)) {
      return false;
    }
    value = 0;
    for (int i = 0; i < size; ++i) {
      // Without the unsigned cast, a byte of 0x80 or more could be sign-extended and set the
      // higher bits.
      value |= std::uint64_t{static_cast<unsigned char>(bytes[position + i])} << (8 * i);
    }
    position += size;
    return true;
  }

  bool Text(std::size_t size, std::string& value) {
    if (bytes.size() - position < size) {
      return false;
    }
    value.assign(bytes.substr(position, size));
    position += size;
    return true;
  }

  std::size_t Position() const { return position; }

 private:
  std::string_view bytes;
  std::size_t position = 0;
};

BundleParseResult Fail(BundleError error, std::string message) {
  BundleParseResult result;
  result.error = error;
  result.message = std::move(message);
  return result;
}

// True when [offset, offset + size) lies inside [low, high), without overflowing.
bool InRange(std::uint64_t offset, std::uint64_t size, std::uint64_t low, std::uint64_t high) {
  // With low 100 and high 150, offset 140 and size 20 fail because only 10 bytes remain.
  return offset >= low && offset <= high && size <= high - offset;
}

}  // namespace

BundleWriteResult Bundle::Serialize(const std::vector<BundleEntry>& entries) {
  BundleWriteResult result;
  if (entries.size() > kMaxEntries) {
    result.error = BundleError::TooManyEntries;
    result.message = "a bundle holds at most " + std::to_string(kMaxEntries) + " entries";
    return result;
  }
  std::unordered_map<std::string_view, bool> seen;
  std::uint64_t tableSize = 0;
  std::uint64_t blobSize = 0;
  for (const auto& entry : entries) {
    if (!IsValidAssetKey(entry.key)) {
      result.error = BundleError::BadKey;
      result.message = "invalid asset key \"" + entry.key + "\"";
      return result;
    }
    if (!seen.emplace(entry.key, true).second) {
      result.error = BundleError::DuplicateKey;
      result.message = "duplicate asset key \"" + entry.key + "\"";
      return result;
    }
    tableSize += kEntryFixedSize + entry.key.size();
    blobSize += entry.data.size() + entry.meta.size();
  }
  if (kHeaderSize + tableSize + blobSize > kMaxBundleBytes) {
    result.error = BundleError::TooLarge;
    result.message = "bundle larger than 4 GiB";
    return result;
  }

  std::string& out = result.bytes;
  out.reserve(kHeaderSize + tableSize + blobSize);
  out.append(kMagic);
  PutUint(out, kFormatVersion, 4);
  PutUint(out, entries.size(), 4);
  // Offsets count from the start of the bundle. One entry with a 4-byte key makes a 40-byte table,
  // so its data starts at 56, and 10 bytes of data put its metadata at 66.
  std::uint64_t offset = kHeaderSize + tableSize;
  for (const auto& entry : entries) {
    PutUint(out, entry.key.size(), 2);
    out.append(entry.key);
    PutUint(out, static_cast<std::uint8_t>(entry.type), 1);
    // Reserved byte; Parse reads it to stay in step with the table but ignores its value.
    PutUint(out, 0, 1);
    PutUint(out, offset, 8);
    PutUint(out, entry.data.size(), 8);
    offset += entry.data.size();
    PutUint(out, offset, 8);
    PutUint(out, entry.meta.size(), 8);
    offset += entry.meta.size();
  }
  for (const auto& entry : entries) {
    out.append(entry.data);
    out.append(entry.meta);
  }
  return result;
}

BundleParseResult Bundle::Parse(std::string bytes) {
  if (bytes.size() > kMaxBundleBytes) {
    return Fail(BundleError::TooLarge, "bundle larger than 4 GiB");
  }
  Cursor cursor(bytes);
  std::string magic;
  if (!cursor.Text(kMagic.size(), magic)) {
    return Fail(BundleError::Truncated, "bundle shorter than its header");
  }
  if (magic != kMagic) {
    return Fail(BundleError::BadMagic, "not a bundle");
  }
  std::uint64_t version = 0;
  std::uint64_t count = 0;
  if (!cursor.Uint(4, version) || !cursor.Uint(4, count)) {
    return Fail(BundleError::Truncated, "bundle shorter than its header");
  }
  if (version != kFormatVersion) {
    return Fail(BundleError::UnsupportedVersion, "bundle format " + std::to_string(version) + " is not supported");
  }
  // Each entry needs at least its fixed part and a one-byte key: a count the bytes cannot hold is
  // refused before anything is allocated for it.
  if (count > kMaxEntries || count > (bytes.size() - kHeaderSize) / (kEntryFixedSize + 1)) {
    // A 90-byte bundle has 74 bytes after its header, room for two entries of at least 37 bytes,
    // so a count of 3 ends here.
    return Fail(BundleError::TooManyEntries, "bundle claims " + std::to_string(count) + " entries");
  }

  Bundle bundle;
  bundle.entries.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    Entry entry;
    std::uint64_t keyLength = 0;
    std::uint64_t typeCode = 0;
    std::uint64_t reserved = 0;
    if (!cursor.Uint(2, keyLength) || !cursor.Text(keyLength, entry.key) || !cursor.Uint(1, typeCode) ||
        !cursor.Uint(1, reserved) || !cursor.Uint(8, entry.dataOffset) || !cursor.Uint(8, entry.dataSize) ||
        !cursor.Uint(8, entry.metaOffset) || !cursor.Uint(8, entry.metaSize)) {
      return Fail(BundleError::Truncated, "bundle ends inside entry " + std::to_string(i));
    }
    if (!IsValidAssetKey(entry.key)) {
      return Fail(BundleError::BadKey, "entry " + std::to_string(i) + " has an invalid key");
    }
    const auto type = AssetTypeFromCode(static_cast<std::uint8_t>(typeCode));
    if (!type) {
      return Fail(BundleError::BadType, "entry \"" + entry.key + "\" has unknown type " + std::to_string(typeCode));
    }
    entry.type = *type;
    // The index holds the position the entry is about to take, so this comes before the push; it
    // copies the key because the entry is moved next.
    if (!bundle.index.emplace(entry.key, bundle.entries.size()).second) {
      return Fail(BundleError::DuplicateKey, "duplicate entry \"" + entry.key + "\"");
    }
    bundle.entries.push_back(std::move(entry));
  }
  // The blob begins where the table ended, so no entry can point back into the header or table.
  const std::uint64_t blobStart = cursor.Position();
  for (const auto& entry : bundle.entries) {
    if (!InRange(entry.dataOffset, entry.dataSize, blobStart, bytes.size()) ||
        !InRange(entry.metaOffset, entry.metaSize, blobStart, bytes.size())) {
      return Fail(BundleError::OutOfRange, "entry \"" + entry.key + "\" points outside the bundle");
    }
  }
  // Entries hold offsets, not pointers, so they survive this move; the cursor's view must not be
  // used afterwards.
  bundle.bytes = std::move(bytes);
  BundleParseResult result;
  result.bundle = std::move(bundle);
  return result;
}

const Bundle::Entry* Bundle::Find(std::string_view key) const {
  const auto found = index.find(std::string(key));
  return found == index.end() ? nullptr : &entries[found->second];
}

// The view points into this bundle's own bytes and must not outlive them. Parse has checked the
// range, so an entry from this bundle cannot make substr throw.
std::string_view Bundle::Data(const Entry& entry) const {
  return std::string_view(bytes).substr(entry.dataOffset, entry.dataSize);
}

std::string_view Bundle::Meta(const Entry& entry) const {
  return std::string_view(bytes).substr(entry.metaOffset, entry.metaSize);
}

}  // namespace tl
