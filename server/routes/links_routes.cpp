// Short links: a player's referral link to the game's web site, shortened to an address on this
// server whose page previews the game and opens it at the link.
#include "server/http/route_table.hpp"
#include "server/routes/links.hpp"
#include "server/security/crypto.hpp"

#include <cctype>

namespace tls {
namespace {

constexpr std::size_t kIdLength = 16;         // base62 symbols: about 95 bits, not guessable
constexpr std::size_t kMaxLongLink = 512;     // bytes
constexpr std::size_t kMaxTitle = 80;         // bytes
constexpr std::size_t kMaxDescription = 200;  // bytes
constexpr int64_t kMaxLinksPerDay = 50;       // per account; the same long link is reused
constexpr int kIdTries = 4;                   // a clash of 95-bit ids is all but impossible
constexpr const char* kGameScheme = "tidelark:";

/// True when `link` is the site root itself or an address under it, with nothing in it that a
/// page or the game could read as more than a link.
bool IsUnderSiteRoot(const std::string& link, const std::string& root) {
  if (root.empty() || link.compare(0, root.size(), root) != 0) return false;
  if (link.size() > root.size() && link[root.size()] != '/' && link[root.size()] != '?') return false;
  for (const char c : link) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '`') return false;
  }
  return true;
}

std::string EscapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

Reply CreateShortLink(Call& call) {
  const Rules& rules = call.rules();
  const auto longLink = call.form.Text("link", kMaxLongLink);
  if (!longLink || !IsUnderSiteRoot(*longLink, rules.siteRoot)) return Refused("This link cannot be shortened.");
  const auto title = call.form.OptionalText("title", kMaxTitle);
  const auto description = call.form.OptionalText("desc", kMaxDescription);
  if (!title || !description) return Refused("This link cannot be shortened.");

  Reply r = Done("Link created");
  if (const auto existing = call.tx.ShortLinkOf(call.account.id, *longLink)) {
    r["short_link"] = call.server.publicBaseUrl + "l/" + existing->id;
    return r;
  }
  const int64_t dayStart = PeriodBounds(Period::Day, call.now).first;
  if (call.tx.ShortLinksSince(call.account.id, dayStart) >= kMaxLinksPerDay) {
    return Refused("Too many links today. Please try again tomorrow.");
  }
  ShortLink link;
  link.accountId = call.account.id;
  link.longLink = *longLink;
  link.title = title->empty() ? rules.linkTitle : *title;
  link.description = description->empty() ? rules.linkDescription : *description;
  link.createdAt = call.now;
  for (int attempt = 0; attempt < kIdTries; ++attempt) {
    link.id = RandomBase62(kIdLength);
    if (link.id.size() == kIdLength && call.tx.InsertShortLink(link)) {
      r["short_link"] = call.server.publicBaseUrl + "l/" + link.id;
      return r;
    }
  }
  return Failed("The link could not be created. Please try again.");
}

}  // namespace

bool IsShortLinkId(const std::string& id) {
  if (id.size() != kIdLength) return false;
  for (const char c : id)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

std::optional<std::string> ShortLinkPage(Tx& tx, const Rules& rules, const std::string& id) {
  if (!IsShortLinkId(id)) return std::nullopt;
  const auto link = tx.ShortLinkById(id);
  if (!link) return std::nullopt;
  // The game takes the long link's query through its own scheme; without the game the site opens.
  const std::size_t query = link->longLink.find('?');
  const std::string gameLink = std::string(kGameScheme) + (query == std::string::npos ? "" : link->longLink.substr(query));
  const std::string title = EscapeHtml(link->title);
  const std::string description = EscapeHtml(link->description);
  const std::string logo = EscapeHtml(rules.linkLogo);
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" + title + "</title>\n"
      "<meta property=\"og:title\" content=\"" + title + "\">\n"
      "<meta property=\"og:description\" content=\"" + description + "\">\n"
      "<meta property=\"og:image\" content=\"" + logo + "\">\n"
      "</head><body style=\"font-family:sans-serif;text-align:center;margin:3em\">\n"
      "<img src=\"" + logo + "\" alt=\"\" width=\"160\">\n"
      "<h1>" + title + "</h1>\n<p>" + description + "</p>\n"
      "<p><a href=\"" + EscapeHtml(gameLink) + "\">Open in the game</a></p>\n"
      "<p><a href=\"" + EscapeHtml(link->longLink) + "\">Get the game</a></p>\n"
      "</body></html>\n";
  return page;
}

void AddLinkRoutes(RouteTable& table) { table.Add("create_shortlink", {Access::Session, true, CreateShortLink}); }

}  // namespace tls
