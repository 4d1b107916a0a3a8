/*
 * Loads, shows and counts rewarded and interstitial ads on top of an ad provider. Awake picks the
 * provider and hooks the manager into the session flow, the menu and the run screens; once the
 * provider is initialised, its events drive everything else. Each ad that closes or fails to
 * display starts the next load, and a failed load is tried again after a growing wait. A show call
 * parks the caller's callback, which a later provider event takes out and runs, so the parked
 * callback also marks that kind of ad as busy.
 */
#include "game/services/ads_manager.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/clock.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/singleton.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/services/simulated_ad_provider.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/lobby/main_menu_hooks.hpp"
#include "game/screens/session_flow_hooks.hpp"

TL_REGISTER_COMPONENT(AdsManager);

namespace {

using tl::AdUnitKind;

const char* Param(AdUnitKind kind) {
  return kind == AdUnitKind::Rewarded ? "on_rewarded_ad" : "on_interstitial_ad";
}

void LogAds(const std::string& param, const std::string& value) {
  if (GameManager* hub = GameManager::instance) {
    hub->LogAnalyticsEvent(AdsManager::kAnalyticsEvent, param, value);
  } else {
    tl::Analytics::LogEvent(AdsManager::kAnalyticsEvent, param, value);
  }
}

// Read afresh at each check, so caps that arrive with a later remote configuration apply at once.
// Without a data manager the defaults of AdsSettings hold.
AdsSettings CurrentAdsSettings() { return GameDataManager::instance ? GameDataManager::instance->adsSettings : AdsSettings{}; }

}  // namespace

void AdsManager::Describe(tl::FieldSet<AdsManager>& f) {
  f.Field("AdSdkKey", &AdsManager::AdSdkKey)
      .Field("rewardedAdUnitId", &AdsManager::rewardedAdUnitId)
      .Field("interstitialAdUnitId", &AdsManager::interstitialAdUnitId);
}

// One failure gives 2 s, three give 8 s, and nine are clamped to six and give 64 s. The clamp also
// turns a negative attempt into 0, which gives 1 s.
float AdsManager::RetryDelaySeconds(int attempt) {
  return std::pow(2.f, static_cast<float>(std::clamp(attempt, 0, kMaxRetryExponent)));
}

void AdsManager::Awake() {
  // A duplicate leaves before it touches any hook, so the first manager stays the one that others
  // reach.
  if (!tl::ClaimPersistentSingleton(instance, this)) return;
  // A provider handed in before Awake is kept.
  if (!provider_) {
    if (tl::Engine* engine = tl::Engine::TryCurrent(); engine && engine->Service<tl::AdProvider>()) {
      SetProvider(engine->Service<tl::AdProvider>());
    } else {
      ownProvider_ = std::make_unique<tl::SimulatedAdProvider>();
      SetProvider(ownProvider_.get());
    }
  }
  tl::Ref<AdsManager> self(this);
  SessionFlowHooks::initializeAdSdk = [self] {
    if (self) self->InitializeAdSdk();
  };
  SessionFlowHooks::setCanShowAdsToThisUser = [self](bool canShow) {
    if (self) self->canShowAdsToThisUser = canShow;
  };
  MainMenuHooks::showInterstitialAd = [self] {
    if (self) self->ShowInterstitialAd();
  };
  // These are raw pointers, unlike the hooks above, which test a Ref; OnDestroy has to clear them
  // before the object goes.
  RunScreenServices::ads = this;
  AdServices::rewarded = this;
}

void AdsManager::SetProvider(tl::AdProvider* external) {
  provider_ = external;
  // Drops the subscription to the previous provider first, so that its event can no longer start
  // this manager.
  initializedSubscription_.Reset();
  if (provider_) initializedSubscription_ = provider_->OnInitialized.Subscribe([this] { AdSdkInitializedListener(); });
}

void AdsManager::Start() {
  // A provider that started before this manager existed has already raised its event.
  if (provider_ && provider_->IsInitialized()) AdSdkInitializedListener();
}

void AdsManager::Update() {
  // Unscaled time keeps the provider running while the game's time scale is zero.
  if (provider_) provider_->Tick(tl::Time::unscaledDeltaTime());
}

void AdsManager::OnDestroy() {
  // A duplicate that never became `instance` must not clear the hooks of the manager in use.
  if (instance != this) return;
  tl::ReleaseSingleton(instance, this);
  SessionFlowHooks::initializeAdSdk = nullptr;
  SessionFlowHooks::setCanShowAdsToThisUser = nullptr;
  MainMenuHooks::showInterstitialAd = nullptr;
  if (RunScreenServices::ads == this) RunScreenServices::ads = nullptr;
  if (AdServices::rewarded == this) AdServices::rewarded = nullptr;
  // The handlers capture a plain `this`, so they must be unsubscribed before the object is gone.
  handlerSubscriptions_.clear();
  initializedSubscription_.Reset();
}

void AdsManager::InitializeAdSdk() {
  // Without a provider the request is not recorded, so a later call can still start one.
  if (initRequested_ || !provider_) return;
  initRequested_ = true;
  provider_->Initialize(AdSdkKey);
}

void AdsManager::AdSdkInitializedListener() {
  // Both the provider's event and Start can lead here. A second pass would subscribe the handlers
  // twice, and each failure would count double.
  if (handlersSubscribed_) return;
  handlersSubscribed_ = true;
  LogAds("initialize", "completed");
  tl::AdProvider& p = *provider_;
  handlerSubscriptions_.push_back(p.OnLoaded.Subscribe([this](AdUnitKind k) { OnLoaded(k); }));
  handlerSubscriptions_.push_back(p.OnLoadFailed.Subscribe([this](AdUnitKind k, int c) { OnLoadFailed(k, c); }));
  handlerSubscriptions_.push_back(p.OnDisplayFailed.Subscribe([this](AdUnitKind k, int c) { OnDisplayFailed(k, c); }));
  handlerSubscriptions_.push_back(p.OnDisplayed.Subscribe([this](AdUnitKind k) { OnDisplayed(k); }));
  handlerSubscriptions_.push_back(p.OnClicked.Subscribe([this](AdUnitKind k) { OnClicked(k); }));
  handlerSubscriptions_.push_back(p.OnHidden.Subscribe([this](AdUnitKind k) { OnHidden(k); }));
  handlerSubscriptions_.push_back(p.OnRewardReceived.Subscribe([this] { OnRewardReceived(); }));
  LoadRewardedAd();
  LoadInterstitialAd();
}

void AdsManager::LoadRewardedAd() {
  LogAds(Param(AdUnitKind::Rewarded), "load_request");
  // Stays false until OnLoaded, so CanShowRewardedAds refuses during a load and during the
  // back-off.
  isRewardedVideoAvailableToShow = false;
  provider_->Load(AdUnitKind::Rewarded, rewardedAdUnitId);
}

void AdsManager::LoadInterstitialAd() {
  LogAds(Param(AdUnitKind::Interstitial), "load_request");
  provider_->Load(AdUnitKind::Interstitial, interstitialAdUnitId);
}

void AdsManager::OnLoaded(AdUnitKind kind) {
  LogAds(Param(kind), "loaded");
  if (kind == AdUnitKind::Rewarded) {
    rewardedRetryAttempt = 0;
    isRewardedVideoAvailableToShow = true;
  } else {
    interstitialRetryAttempt = 0;
  }
}

void AdsManager::OnLoadFailed(AdUnitKind kind, int code) {
  LogAds(Param(kind), "failed");
  // A reference, so the count of the right kind goes up. It rises before the delay is worked out:
  // the first failure waits 2 s, the second 4 s, until a successful load sets it back to 0.
  int& attempt = kind == AdUnitKind::Rewarded ? rewardedRetryAttempt : interstitialRetryAttempt;
  attempt += 1;
  const float delay = RetryDelaySeconds(attempt);
  tl::Log::Info("Ad load failed with code ", code, "; retrying in ", delay, " s");
  StartRoutine(RetryLoad(kind, delay));
}

tl::Routine AdsManager::RetryLoad(AdUnitKind kind, float delaySeconds) {
  co_await tl::WaitForSeconds(delaySeconds);
  if (kind == AdUnitKind::Rewarded) {
    LoadRewardedAd();
  } else {
    LoadInterstitialAd();
  }
}

bool AdsManager::CanShowRewardedAds() const {
  return isRewardedVideoAvailableToShow &&
         m_totalRewardedAdsCount < static_cast<float>(CurrentAdsSettings().max_rewarded_ads);
}

// With `ads_duration` 60 and the last ad at 100 s, the next may show just after 160 s. The last
// time starts at 0, so the first ad waits for the clock to pass `ads_duration` too.
// `canShowAdsToThisUser` starts false, so the session hook has to allow ads first.
bool AdsManager::CanShowInterstitialAds() const {
  const AdsSettings settings = CurrentAdsSettings();
  return canShowAdsToThisUser && m_totalInterstitialAdsCount < static_cast<float>(settings.max_ads) &&
         tl::Time::unscaledTime() > m_lastAdCompleteTime + static_cast<float>(settings.ads_duration);
}

void AdsManager::ShowRewardedAd(std::function<void(bool)> onComplete) {
  if (OnWatchAdComplete) {
    // Another rewarded ad is on screen: its caller keeps its answer, this one is refused.
    tl::Log::Info("A rewarded ad is already showing");
    if (onComplete) onComplete(false);
    return;
  }
  // Stored before the readiness test, so a refusal goes out through AnswerRewarded like any other
  // answer.
  OnWatchAdComplete = std::move(onComplete);
  if (provider_ && provider_->IsReady(AdUnitKind::Rewarded) && CanShowRewardedAds()) {
    LogAds(Param(AdUnitKind::Rewarded), "show_request");
    // Counted before Show, so a display failure reported from within that call already finds
    // something to take back.
    m_totalRewardedAdsCount += 1;
    rewardedShowCounted_ = true;
    provider_->Show(AdUnitKind::Rewarded);
    return;
  }
  tl::Log::Info("Rewarded ad is not ready");
  AnswerRewarded(false);
}

void AdsManager::ShowInterstitialAd(std::function<void()> onClosed) {
  if (provider_ && !interstitialClosed_ && provider_->IsReady(AdUnitKind::Interstitial) && CanShowInterstitialAds()) {
    m_totalInterstitialAdsCount += 1;
    // The gap between interstitials runs from the moment one is shown, not from its close. The
    // earlier time is kept so that OnDisplayFailed can restore it.
    previousAdCompleteTime_ = std::exchange(m_lastAdCompleteTime, tl::Time::unscaledTime());
    interstitialShowCounted_ = true;
    // An empty lambda stands in for a missing callback, because a set `interstitialClosed_` is
    // what blocks a second interstitial.
    interstitialClosed_ = onClosed ? std::move(onClosed) : [] {};
    provider_->Show(AdUnitKind::Interstitial);
    return;
  }
  tl::Log::Info("Interstitial ad is not ready");
  if (onClosed) onClosed();
}

void AdsManager::OnDisplayed(AdUnitKind kind) {
  LogAds(Param(kind), "displayed");
  if (kind == AdUnitKind::Rewarded) isRewardedVideoAvailableToShow = false;
}

void AdsManager::OnClicked(AdUnitKind kind) { LogAds(Param(kind), "clicked"); }

void AdsManager::OnRewardReceived() {
  LogAds(Param(AdUnitKind::Rewarded), "shown");
  // Answers at once, while the ad may still be open; OnHidden then finds no callback left and
  // starts no grace period.
  AnswerRewarded(true);
}

void AdsManager::OnHidden(AdUnitKind kind) {
  if (kind == AdUnitKind::Interstitial) {
    LogAds(Param(kind), "ad dismissed");
    // The ad did show, so its count stands and a later display failure must not take it back.
    interstitialShowCounted_ = false;
    LoadInterstitialAd();
    RunInterstitialClosed();
    return;
  }
  LogAds(Param(kind), "dismissed");
  rewardedShowCounted_ = false;
  LoadRewardedAd();
  if (OnWatchAdComplete) StartRoutine(AnswerAfterGrace());
}

// The callback stays parked during the wait: a reward arriving in that time answers true first,
// and until an answer is given a new ShowRewardedAd is refused.
tl::Routine AdsManager::AnswerAfterGrace() {
  co_await tl::WaitForSecondsRealtime(kLateRewardGraceSeconds);
  AnswerRewarded(false);
}

void AdsManager::OnDisplayFailed(AdUnitKind kind, int code) {
  LogAds(Param(kind), "display_failed");
  tl::Log::Info("Ad display failed with code ", code);
  // An ad that never showed does not use up the run's allowance.
  if (kind == AdUnitKind::Interstitial) {
    // With 2 ads counted and the last at 300 s, a show at 400 s makes it 3 and 400; a failure puts
    // back 2 and 300. The exchange clears the mark, so one show is taken back at most once.
    if (std::exchange(interstitialShowCounted_, false)) {
      m_totalInterstitialAdsCount -= 1;
      m_lastAdCompleteTime = previousAdCompleteTime_;
    }
    LoadInterstitialAd();
    RunInterstitialClosed();
    return;
  }
  if (std::exchange(rewardedShowCounted_, false)) m_totalRewardedAdsCount -= 1;
  LoadRewardedAd();
  AnswerRewarded(false);
}

void AdsManager::AnswerRewarded(bool rewarded) {
  // Emptied before the call, so the callback runs once and may itself ask for another ad without
  // being refused as busy.
  if (auto callback = std::exchange(OnWatchAdComplete, nullptr)) callback(rewarded);
}

void AdsManager::RunInterstitialClosed() {
  // Cleared first for the same reason: the closing callback may show the next interstitial.
  if (auto closed = std::exchange(interstitialClosed_, nullptr)) closed();
}
