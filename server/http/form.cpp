/*
 * Turns the raw text of a request into fields that handlers read under strict rules.
 * ParseUrlEncoded splits and decodes the pairs and keeps repeats; Form::FromPairs then refuses
 * repeats, empty or overlong names and too many fields. Length, text and range are checked by the
 * getters at each read, so a field that nobody reads has not had its content checked. Refusal at
 * each stage is an empty optional.
 */
#include "server/http/form.hpp"

#include <algorithm>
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
    // The last continuation byte must lie inside the text. For C3 A9 one extra byte is expected:
    // 0x03 shifted by six is 0xC0, and 0x29 from the second byte makes 0xE9, after which `i` moves
    // on by two.
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xc0) != 0x80) return false;
      code = (code << 6) | (cc & 0x3f);
    }
    // Overlong forms, surrogates and values past the last code point are not text.
    if ((extra == 1 && code < 0x80) || (extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000) ||
        (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff || (code >= 0x80 && code < 0xa0)) {
      // U+0080 to U+009F are control characters too, so they are refused like those below 0x20.
      return false;
    }
    i += extra + 1;
  }
  return true;
}

std::optional<int64_t> ParseInt(std::string_view text) {
  // Nineteen characters hold the largest int64_t, 9223372036854775807; from_chars still reports
  // overflow above it. A minus sign counts as a character, so a negative number has at most
  // eighteen digits.
  if (text.empty() || text.size() > 19) return std::nullopt;
  int64_t value = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (*begin == '+') return std::nullopt;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  // `ptr` must reach the end, or "12x" would be read as 12.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> DecodeComponent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] != '%') {
      out += text[i];
    } else {
      // Both digits must lie inside the text: "%41" gives "A", while "%4" is refused.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexDigit(text[i + 1]);
      const int low = HexDigit(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    }
  }
  return out;
}

}  // namespace

std::optional<std::multimap<std::string, std::string>> ParseUrlEncoded(std::string_view text) {
  std::multimap<std::string, std::string> pairs;
  std::size_t start = 0;
  // When no '&' is left, `end` is the text's size, so `start` passes it and the loop ends. An
  // empty text takes one turn and gives no pairs.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('&', start), text.size());
    const std::string_view piece = text.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    const std::size_t equals = piece.find('=');
    auto name = DecodeComponent(piece.substr(0, equals));
    auto value = DecodeComponent(equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1));
    if (!name || !value) return std::nullopt;
    pairs.emplace(std::move(*name), std::move(*value));
  }
  return pairs;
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
