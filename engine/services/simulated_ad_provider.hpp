#pragma once
#include <array>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "engine/services/ad_presenter.hpp"
#include "engine/services/ad_provider.hpp"

namespace tl {

/// What happens to one ad of a simulated provider, from its load to its close.
struct AdOutcome {
  int loadError = 0;     ///< 0: the ad fills; otherwise the load fails with this code
  int displayError = 0;  ///< 0: the ad shows; otherwise its display fails with this code
  AdViewer viewer = AdViewer::Player;
  bool rewardAfterClose = false;  ///< a rewarded ad reports its reward after it has closed

  /// Reads one outcome from words: "fill", "load-fail:CODE", "display-fail:CODE", "watch", "skip",
  /// "click", "player", "reward-before-close", "reward-after-close". False with `error` for others.
  static bool Parse(std::string_view words, AdOutcome& out, std::string& error);
};

/// An ad provider that serves ads from a script of outcomes, one per load of each unit kind, and
/// puts them on screen through the installed AdPresenter. Once a kind's script is used up, its ads
/// fill and are left to the player. Loads and the start-up take `latencySeconds` of real time.
class SimulatedAdProvider : public AdProvider {
 public:
  static constexpr float kDefaultLatencySeconds = 0.3f;   // s of real time per load and for start-up
  static constexpr float kRewardedCountdownSeconds = 5.f; // s before a rewarded ad counts as watched
  static constexpr float kInterstitialCountdownSeconds = 3.f;  // s before an interstitial may close
  static constexpr std::size_t kSdkKeyLength = 86;
  static constexpr std::size_t kUnitIdLength = 16;

  explicit SimulatedAdProvider(float latencySeconds = kDefaultLatencySeconds) : latency(latencySeconds) {}

  /// Adds an outcome to the script of `kind`.
  void Script(AdUnitKind kind, const AdOutcome& outcome) { script[Index(kind)].push_back(outcome); }
  /// Reads a script, one outcome a line as "rewarded: WORDS" or "interstitial: WORDS" ('#' starts a
  /// comment). False with `error` naming the line; nothing is added then.
  bool LoadScript(std::string_view text, std::string& error);

  void Initialize(const std::string& sdkKey) override;
  bool IsInitialized() const override { return initialized; }
  void Load(AdUnitKind kind, const std::string& unitId) override;
  bool IsReady(AdUnitKind kind) const override;
  void Show(AdUnitKind kind) override;
  void Tick(float realSeconds) override;

  /// True for an SDK key of 86 letters, digits and underscores.
  static bool IsValidSdkKey(std::string_view key);
  /// True for a unit id of 16 hexadecimal digits.
  static bool IsValidUnitId(std::string_view id);

 private:
  enum class Slot { Empty, Loading, Ready, Showing };
  struct Unit {
    Slot slot = Slot::Empty;
    float loadLeft = 0.f;  // s
    AdOutcome outcome;
    bool rewardPending = false;  // watched, reward to report after the close
  };
  static std::size_t Index(AdUnitKind kind) { return static_cast<std::size_t>(kind); }
  void Closed(AdUnitKind kind, bool watched);

  float latency;
  std::shared_ptr<int> life = std::make_shared<int>(0);  // the ad view's callbacks outlive nothing
  bool initializing = false;
  bool initialized = false;
  float initLeft = 0.f;  // s
  std::array<std::deque<AdOutcome>, 2> script;
  std::array<Unit, 2> units;
  std::array<int, 2> pendingLoadErrors{0, 0};
};

}  // namespace tl
