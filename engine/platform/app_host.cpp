/*
 * Holds the one installed host, falls back to a host that refuses everything, and checks addresses
 * by their form alone.
 */
#include "engine/platform/app_host.hpp"

#include <cctype>

namespace tl {

namespace {

constexpr size_t kMaxUrlLength = 8192;  // bytes; a support mail with its body fits well within

class RefusingAppHost : public AppHost {
 public:
  bool OpenUrl(const std::string&) override { return false; }
  void Quit() override {}
};

// The prefix must be lower case, as only the text is folded.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

AppHost* AppHost::installed = nullptr;

AppHost::~AppHost() {
  if (installed == this) installed = nullptr;
}

bool AppHost::IsOpenableUrl(std::string_view url) {
  if (url.empty() || url.size() > kMaxUrlLength) return false;
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    // Compared unsigned, so UTF-8 bytes from 0x80 up pass.
    if (byte <= 0x20 || byte == 0x7f) return false;
  }
  // Something must follow the seven characters of the scheme.
  if (StartsWithNoCase(url, "mailto:")) return url.size() > 7;
  for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (!StartsWithNoCase(url, scheme)) continue;
    const std::string_view rest = url.substr(scheme.size());
    const size_t hostEnd = rest.find_first_of("/?#");
    return hostEnd != 0 && !rest.empty();
  }
  return false;
}

AppHost& AppHost::Current() {
  if (installed != nullptr) return *installed;
  static RefusingAppHost fallback;
  return fallback;
}

void AppHost::Install(AppHost* host) { installed = host; }

}  // namespace tl
