/*
 * Checks incoming links and raises them to listeners. The stored launch link and the links polled
 * from the socket both go through Receive, so nothing is raised unchecked, and within a frame the
 * launch link goes first.
 */
#include "engine/services/deep_link_service.hpp"

#include <cctype>
#include <utility>

#include "engine/platform/log.hpp"

namespace tl {

bool DeepLinkService::IsAcceptedLink(std::string_view link) {
  const std::string_view scheme(kScheme);
  // The + 1 demands something after the colon: "tidelark:" has 9 bytes and fails, "tidelark:a"
  // passes. The size test also keeps link[scheme.size()] in range.
  if (link.size() > kMaxLinkLength || link.size() <= scheme.size() + 1 || link[scheme.size()] != ':') return false;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(link[i])) != scheme[i]) return false;
  for (const char c : link) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) return false;
  }
  return true;
}

void DeepLinkService::SetLaunchLink(const std::string& link) {
  if (!IsAcceptedLink(link)) {
    Log::Warn("The link the game was started with is not one of the game's; it is ignored");
    return;
  }
  launchLink_ = link;
}

void DeepLinkService::Receive(const std::string& link) {
  if (!IsAcceptedLink(link)) {
    Log::Warn("An incoming link is not one of the game's, or too long; it is ignored");
    return;
  }
  OnLinkReceived.Raise(link);
}

void DeepLinkService::BeginFrame() {
  if (launchLink_ && OnLinkReceived.HasListeners()) {
    // The slot is emptied before raising, so a listener may set or clear the launch link itself.
    const std::string link = std::move(*launchLink_);
    launchLink_.reset();
    Receive(link);
  }
  for (const std::string& link : socket_.Poll(engine_.clock().realtimeSinceStartup())) Receive(link);
}

}  // namespace tl
