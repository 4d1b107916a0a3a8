#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/asset_type.hpp"

namespace tl {

/// One asset to be written into a bundle.
struct BundleEntry {
  std::string key;  ///< a valid asset key, unique in the bundle
  AssetType type = AssetType::Text;
  std::string data;  ///< the asset's bytes (PNG, WAV, JSON, ...)
  std::string meta;  ///< type-specific JSON (SpriteInfo for sprites), empty otherwise
};

/// Why a bundle could not be read or written.
enum class BundleError {
  None = 0,
  Truncated,           ///< the bytes end inside the header or the entry table
  BadMagic,            ///< not a bundle
  UnsupportedVersion,  ///< written by a newer format
  TooManyEntries,      ///< more entries than the bytes or kMaxEntries allow
  BadKey,              ///< an entry's key is not a valid asset key
  DuplicateKey,        ///< two entries share a key
  BadType,             ///< an entry's type code is unknown
  OutOfRange,          ///< an entry's data or meta lies outside the file or over the entry table
  TooLarge,            ///< the bundle would exceed kMaxBundleBytes
};

struct BundleParseResult;

/// Serialized bundle bytes, or why the entries could not be written.
struct BundleWriteResult {
  std::string bytes;
  BundleError error = BundleError::None;
  std::string message;

  bool ok() const { return error == BundleError::None; }
};

/// A bundle file: a flat archive of assets addressed by key. Layout, all integers little-endian:
///
///     offset  size  field
///     0       8     magic "TLBUNDLE"
///     8       4     format version (kFormatVersion)
///     12      4     entry count N
///     16      ...   N entries, each:
///                     2  key length K (1 to kMaxAssetKeyLength)
///                     K  key bytes
///                     1  AssetType code
///                     1  reserved, 0
///                     8  data offset   (from the start of the file)
///                     8  data size
///                     8  meta offset
///                     8  meta size
///     ...           the data and meta blobs, in entry order, each at the offset its entry gives
///
/// Parse checks every count, length, offset and size against the bytes it has, so a truncated or
/// hostile file is refused with an error and never read out of bounds.
class Bundle {
 public:
  static constexpr std::uint32_t kFormatVersion = 1;
  static constexpr std::string_view kMagic{"TLBUNDLE", 8};
  static constexpr std::uint32_t kMaxEntries = 1u << 20;
  static constexpr std::uint64_t kMaxBundleBytes = std::uint64_t{1} << 32;  // 4 GiB

  /// Where one asset lies inside the bundle's bytes.
  struct Entry {
    std::string key;
    AssetType type = AssetType::Text;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataSize = 0;
    std::uint64_t metaOffset = 0;
    std::uint64_t metaSize = 0;
  };

  /// Writes `entries` in the order given (callers that want stable bytes sort them first). Refuses
  /// an invalid or duplicate key.
  static BundleWriteResult Serialize(const std::vector<BundleEntry>& entries);

  /// Takes ownership of `bytes` and indexes them; see the class comment for what is checked.
  static BundleParseResult Parse(std::string bytes);

  /// The entries in file order.
  const std::vector<Entry>& Entries() const { return entries; }

  /// The entry of `key`, or nullptr. The pointer lives as long as the bundle.
  const Entry* Find(std::string_view key) const;

  /// The asset's bytes; a view into the bundle, valid while it lives.
  std::string_view Data(const Entry& entry) const;
  /// The asset's meta JSON (empty for most types); a view into the bundle.
  std::string_view Meta(const Entry& entry) const;

  /// The whole file.
  const std::string& Bytes() const { return bytes; }

 private:
  std::string bytes;
  std::vector<Entry> entries;
  std::unordered_map<std::string, std::size_t> index;
};

/// A parsed bundle, or why the bytes were refused.
struct BundleParseResult {
  std::optional<Bundle> bundle;
  BundleError error = BundleError::None;
  std::string message;

  bool ok() const { return error == BundleError::None; }
};

}  // namespace tl
