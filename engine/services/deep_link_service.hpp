#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/engine.hpp"
#include "engine/core/event.hpp"
#include "engine/services/link_socket.hpp"

namespace tl {

/// Incoming links: the one the game was started with and those that later starts forward over the
/// link socket. Only links of the game's own scheme within the length limit are taken; others are
/// dropped with one log line. Polled at the start of each frame; listeners run on the main thread.
class DeepLinkService : public System {
 public:
  static constexpr std::size_t kMaxLinkLength = 2048;  // bytes; longer links are ignored
  static constexpr const char* kScheme = "tidelark";

  explicit DeepLinkService(Engine& engine) : engine_(engine) {}

  /// True for "tidelark:..." links (scheme in any case) of at most kMaxLinkLength bytes with no
  /// spaces or control characters.
  static bool IsAcceptedLink(std::string_view link);

  /// The link the game was started with; reported once, at the first frame that has a listener.
  void SetLaunchLink(const std::string& link);
  /// Forgets the launch link so it is not reported (again).
  void ClearLaunchLink() { launchLink_.reset(); }
  bool hasLaunchLink() const { return launchLink_.has_value(); }

  /// Takes the links that later starts forward to `socketPath` (see LinkSocket::Listen).
  bool ListenForForwardedLinks(const std::string& socketPath, std::string& error) {
    return socket_.Listen(socketPath, error);
  }

  /// Hands `link` to the listeners as if it had just come in (after the same checks).
  void Receive(const std::string& link);

  void BeginFrame() override;

  /// Each accepted link, once.
  Event<const std::string&> OnLinkReceived;

 private:
  Engine& engine_;
  std::optional<std::string> launchLink_;
  LinkSocket socket_;
};

}  // namespace tl
