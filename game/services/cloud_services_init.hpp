#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/services/services_host.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// Starts the analytics and push-message services once per run, builds short referral links, and
/// takes incoming links, whose referral code it hands to the run hub. Lives on a persistent lobby
/// object; the first one created is `instance`.
class CloudServicesInit : public tl::Component {
 public:
  static inline CloudServicesInit* instance = nullptr;

  static constexpr double kSessionTimeoutSeconds = 30 * 60;  // s without events that end a visit
  static constexpr std::size_t kMaxCodeLength = 32;          // characters of a link's code

  static constexpr int kShortLinkTimeOut = 10;               // s a short-link request may take
  static constexpr const char* kLinkFailedMsg = "Encountered an error";

  /// The game's web site; referral links lead there with their type and code.
  std::string siteRoot = "https://tidelark.example";

  /// Analytics and push messages are set up. Written when the start-up check has answered.
  std::atomic<bool> servicesInitialized{false};

  static void Describe(tl::FieldSet<CloudServicesInit>& f);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  /// Handles one incoming link: its query's `type` and `code` go to the hub as a pending referral;
  /// its `notification` names the reminder the game was opened through.
  void OnDynamicLink(const std::string& link);
  /// A reminder's action started the game (or reached the running one) with the reminder's id.
  void OpenedThroughNotification(const std::string& id);

  /// Builds the short link for a referral of `type` with `code` and calls back (true, the short link)
  /// or (false, a message), on the main thread.
  void CreateDynamicLink(const std::string& type, const std::string& code, const std::string& description,
                         std::function<void(bool success, const std::string& text)> callback);
  /// The long link: the site root, "/?type=", the type, "&code=", the code, each percent-encoded.
  static std::string ReferralLink(const std::string& siteRoot, const std::string& type, const std::string& code);

  /// True for a code of 1 to 32 letters and digits ("AB12").
  static bool IsAcceptableCode(std::string_view code);
  /// The query of `link` with its leading "?" (up to any "#"); empty when it has none.
  static std::string QueryOf(std::string_view link);

  /// The host that answers the start-up check and the push permission; tests set their own before
  /// the first frame.
  void SetHost(tl::ServicesHost* host) { host_ = host; }

 private:
  void OnDependenciesChecked(tl::DependencyStatus status);
  void InitializeServices();

  std::unique_ptr<tl::ServicesHost> ownHost_;
  tl::ServicesHost* host_ = nullptr;
  bool checkStarted_ = false;
  tl::Subscription linkSubscription_;
  tl::Subscription tokenSubscription_;
  tl::Subscription messageSubscription_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // the worker's answer finds this object gone
};
