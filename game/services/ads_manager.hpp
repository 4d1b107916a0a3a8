#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/services/ad_provider.hpp"
#include "game/run_screens/run_screen_services.hpp"
#include "game/services/ad_services.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// Rewarded and interstitial ads through the ad provider: one unit of each kept loaded with a
/// back-off on failures, the run's caps on how many show and how soon interstitials follow each
/// other, each step reported to analytics under "rad_ads". Lives on a persistent lobby object; the
/// first one created is `instance`.
class AdsManager : public tl::Component, public IRewardedAds, public IInterstitialAds {
 public:
  static inline AdsManager* instance = nullptr;

  static constexpr const char* kAnalyticsEvent = "rad_ads";
  static constexpr int kMaxRetryExponent = 6;  // the back-off stops growing at 2^6 = 64 s
  /// A rewarded ad that reports its reward just after it closed still pays: the close waits this
  /// long (s of real time) for the reward before answering false.
  static constexpr float kLateRewardGraceSeconds = 1.f;

  std::string AdSdkKey = "TLsim_5b1e0c7a9d3f4e62a8c1b7d05f9e3a4c6b2d8e0f1a3c5e7b9d1f3a5c7e9b1d3f5a7c9e1b3d5f7a9b";
  std::string rewardedAdUnitId = "3fa85f6457174562";
  std::string interstitialAdUnitId = "9c1d7e2b4a6f8031";

  bool isRewardedVideoAvailableToShow = false;
  bool canShowAdsToThisUser = false;
  float m_lastAdCompleteTime = 0.f;  ///< s of unscaled game time
  float m_totalInterstitialAdsCount = 0.f;
  float m_totalRewardedAdsCount = 0.f;
  int interstitialRetryAttempt = 0;
  int rewardedRetryAttempt = 0;
  std::function<void(bool)> OnWatchAdComplete;

  static void Describe(tl::FieldSet<AdsManager>& f);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  /// Starts the provider with the key; a second call does nothing.
  void InitializeAdSdk();
  void ShowRewardedAd(std::function<void(bool rewarded)> onComplete) override;
  bool CanShowRewardedAds() const override;
  /// Shows an interstitial when one is loaded and allowed; otherwise nothing happens.
  void ShowInterstitialAd() { ShowInterstitialAd(nullptr); }
  /// The same, and `onClosed` runs once the ad has gone (at once when none shows).
  void ShowInterstitialAd(std::function<void()> onClosed) override;
  bool CanShowInterstitialAds() const;

  /// The ad provider: the engine's AdProvider service when the app installed one, else a simulated
  /// provider of its own. Tests hand theirs in before the first frame.
  void SetProvider(tl::AdProvider* external);
  tl::AdProvider* provider() const { return provider_; }

  /// The wait after `attempt` failed loads in a row: 2^min(6, attempt) s.
  static float RetryDelaySeconds(int attempt);

 private:
  void AdSdkInitializedListener();
  void LoadRewardedAd();
  void LoadInterstitialAd();
  void OnLoaded(tl::AdUnitKind kind);
  void OnLoadFailed(tl::AdUnitKind kind, int code);
  void OnDisplayed(tl::AdUnitKind kind);
  void OnClicked(tl::AdUnitKind kind);
  void OnHidden(tl::AdUnitKind kind);
  void OnDisplayFailed(tl::AdUnitKind kind, int code);
  void OnRewardReceived();
  void AnswerRewarded(bool rewarded);
  void RunInterstitialClosed();
  tl::Routine RetryLoad(tl::AdUnitKind kind, float delaySeconds);
  tl::Routine AnswerAfterGrace();

  std::unique_ptr<tl::AdProvider> ownProvider_;
  tl::AdProvider* provider_ = nullptr;
  bool handlersSubscribed_ = false;
  bool initRequested_ = false;
  bool rewardedShowCounted_ = false;
  bool interstitialShowCounted_ = false;
  float previousAdCompleteTime_ = 0.f;
  std::function<void()> interstitialClosed_;
  tl::Subscription initializedSubscription_;
  std::vector<tl::Subscription> handlerSubscriptions_;
};
