#pragma once
#include <functional>

/// The rewarded ads the store pays with: the ad service implements it and sets
/// StoreServices::rewardedAds when it starts.
class IRewardedAds {
 public:
  virtual ~IRewardedAds() = default;
  /// Whether a rewarded ad can be shown now.
  virtual bool CanShowRewardedAds() = 0;
  /// Shows a rewarded ad; `done` runs once on the main thread, with true when the reward was earned.
  virtual void ShowRewardedAd(std::function<void(bool rewarded)> done) = 0;
};

/// Where the store reaches the ad service. Until it is set the store warns once and behaves as with no
/// ad to show: ad products are blocked and an ad purchase ends without a reward.
struct StoreServices {
  static inline IRewardedAds* rewardedAds = nullptr;
  static IRewardedAds& Ads();
};
