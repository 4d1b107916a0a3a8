/*
 * Judges an address from its text alone, with no name lookup. Characters are screened first, then
 * the scheme is matched, the authority cut out and its port dropped. Any host that is left passes
 * with https, while http also needs a loopback host.
 */
#include "game/net/server_address.hpp"

#include <cctype>
#include <string>

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "[::1]") return true;
  // 127.a.b.c, each part a decimal number up to 255.
  if (!host.starts_with("127.")) return false;
  int parts = 0;
  size_t i = 0;
  // The `<=` gives a trailing dot one more, empty part, so "127.0.0.1." is refused.
  while (i <= host.size()) {
    size_t end = host.find('.', i);
    if (end == std::string::npos) end = host.size();
    const std::string part = host.substr(i, end - i);
    if (part.empty() || part.size() > 3) return false;
    for (char c : part) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    // Three digits at most reach this point, so the conversion cannot overflow.
    if (std::stoi(part) > 255) return false;
    ++parts;
    i = end + 1;
  }
  return parts == 4;
}

}  // namespace

bool IsAcceptedServerUrl(std::string_view url) {
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  const std::string lower = Lower(url);
  bool secure = false;
  size_t start = 0;
  if (lower.starts_with("https://")) {
    secure = true;
    start = 8;
  } else if (lower.starts_with("http://")) {
    start = 7;
  } else {
    return false;
  }
  const size_t end = lower.find_first_of("/?#", start);
  const std::string authority = lower.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (authority.empty() || authority.find('@') != std::string::npos || authority.find('\\') != std::string::npos) {
    return false;
  }
  std::string host = authority;
  if (host.front() == '[') {
    // Colons inside the brackets belong to the address, so "[::1]:8080" becomes "[::1]", brackets
    // kept for the loopback comparison.
    const size_t close = host.find(']');
    if (close == std::string::npos) return false;
    const std::string rest = host.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return false;
    host = host.substr(0, close + 1);
  } else {
    const size_t colon = host.find(':');
    if (colon != std::string::npos) host = host.substr(0, colon);
  }
  if (host.empty()) return false;
  return secure || IsLoopbackHost(host);
}
