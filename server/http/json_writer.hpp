#pragma once

#include "server/http/envelope.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tls {

/// Writes one JSON object straight as text, for records built on every request: no tree of
/// values to allocate, fill, serialise and free. The bytes are those `ToBody` writes for the
/// same keys and values in the same order. Keys are the server's own names and are written as
/// they stand; string values are escaped.
class JsonWriter {
 public:
  explicit JsonWriter(std::size_t reserve = 512);

  JsonWriter& Field(std::string_view key, std::string_view value);
  JsonWriter& Field(std::string_view key, const char* value) { return Field(key, std::string_view(value)); }
  JsonWriter& Field(std::string_view key, const std::string& value) { return Field(key, std::string_view(value)); }
  JsonWriter& Field(std::string_view key, int64_t value);
  JsonWriter& Flag(std::string_view key, bool value);
  /// A value of any shape (a part of the rules), serialised in place.
  JsonWriter& Field(std::string_view key, const Reply& value);
  /// Opens an object under `key`; `Close` ends it.
  JsonWriter& Open(std::string_view key);
  JsonWriter& Close();

  /// The finished object, as a reply value (`RawJson`).
  Reply Finish();

 private:
  void Key(std::string_view key);

  std::string text;
  bool first = true;
  int depth = 1;
};

}  // namespace tls
