#pragma once
// The ad service as the lobby's screens reach it. AdsManager implements it and installs itself when
// it is created; until then a stand-in answers that no ad can show and warns once, so a screen that
// asks before the service exists grants nothing.
#include <functional>

#include "game/frame/missing_hook.hpp"

/// Rewarded ads: a product paid by watching an ad.
class IRewardedAds {
 public:
  virtual ~IRewardedAds() = default;
  /// Shows a rewarded ad; `onComplete` runs once, on the main thread, with true only when the player
  /// earned the reward (false at once when no ad can show, or while another rewarded ad is showing).
  virtual void ShowRewardedAd(std::function<void(bool rewarded)> onComplete) = 0;
  /// A rewarded ad is loaded and fewer than the run's allowance were shown.
  virtual bool CanShowRewardedAds() const = 0;
};

/// Where the rewarded-ad service is found.
struct AdServices {
  static inline IRewardedAds* rewarded = nullptr;

  static IRewardedAds& Rewarded() {
    struct NoRewardedAds : IRewardedAds {
      void ShowRewardedAd(std::function<void(bool)> onComplete) override {
        WarnMissingHook("AdServices::rewarded");
        if (onComplete) onComplete(false);
      }
      bool CanShowRewardedAds() const override { return false; }
    };
    static NoRewardedAds fallback;
    return rewarded ? *rewarded : fallback;
  }
};
