#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tls {

/// The fields of one request, read strictly: a field appears at most once, text is valid UTF-8
/// without control characters and within a stated length, numbers are plain decimal in a range.
class Form {
 public:
  static constexpr std::size_t kMaxFields = 32;
  static constexpr std::size_t kMaxNameLength = 32;

  /// Builds the form from decoded name/value pairs; nothing when a name repeats or there are too many.
  static std::optional<Form> FromPairs(const std::multimap<std::string, std::string>& pairs);

  bool Has(std::string_view name) const { return fields.count(std::string(name)) != 0; }

  /// The field's text when present and valid, at most `maxLength` bytes.
  std::optional<std::string> Text(std::string_view name, std::size_t maxLength) const;
  /// As Text, but an absent field reads as an empty text; nothing only when present and invalid.
  std::optional<std::string> OptionalText(std::string_view name, std::size_t maxLength) const;
  /// The field as a decimal integer within [min, max] (an optional leading '-', digits only).
  std::optional<int64_t> Int(std::string_view name, int64_t min, int64_t max) const;

 private:
  std::map<std::string, std::string> fields;
};

/// Decodes an `application/x-www-form-urlencoded` text into name/value pairs ('+' is a space,
/// %XX a byte; empty pieces are skipped, a piece without '=' has an empty value). Nothing when an
/// escape is malformed.
std::optional<std::multimap<std::string, std::string>> ParseUrlEncoded(std::string_view text);

/// True when `text` is valid UTF-8 and holds no control characters.
bool IsCleanText(std::string_view text);

/// Strict decimal integer parse of the whole text.
std::optional<int64_t> ParseInt(std::string_view text);

}  // namespace tls
