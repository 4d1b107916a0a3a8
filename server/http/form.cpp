#include "server/http/form.hpp"

#include <charconv>

namespace tls {

bool IsCleanText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    uint32_t code = 0;
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7f) return false;
      ++i;
      continue;
    } else if ((c & 0xe0) == 0xc0) {
      extra = 1;
      code = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      extra = 2;
      code = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xc0) != 0x80) return false;
      code = (code << 6) | (cc & 0x3f);
    }
    // Overlong forms, surrogates and values past the last code point are not text.
    if ((extra == 1 && code < 0x80) || (extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000) ||
        (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff || (code >= 0x80 && code < 0xa0)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

std::optional<int64_t> ParseInt(std::string_view text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  int64_t value = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (*begin == '+') return std::nullopt;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<Form> Form::FromPairs(const std::multimap<std::string, std::string>& pairs) {
  if (pairs.size() > kMaxFields) return std::nullopt;
  Form form;
  for (const auto& [name, value] : pairs) {
    if (name.empty() || name.size() > kMaxNameLength) return std::nullopt;
    // A repeated field is ambiguous; which copy a check reads must never differ from the one used.
    if (!form.fields.emplace(name, value).second) return std::nullopt;
  }
  return form;
}

std::optional<std::string> Form::Text(std::string_view name, std::size_t maxLength) const {
  const auto it = fields.find(std::string(name));
  if (it == fields.end() || it->second.size() > maxLength || !IsCleanText(it->second)) return std::nullopt;
  return it->second;
}

std::optional<std::string> Form::OptionalText(std::string_view name, std::size_t maxLength) const {
  if (!Has(name)) return std::string();
  return Text(name, maxLength);
}

std::optional<int64_t> Form::Int(std::string_view name, int64_t min, int64_t max) const {
  const auto it = fields.find(std::string(name));
  if (it == fields.end()) return std::nullopt;
  const auto value = ParseInt(it->second);
  if (!value || *value < min || *value > max) return std::nullopt;
  return value;
}

}  // namespace tls
