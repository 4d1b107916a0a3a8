#include "game/store/store_ads.hpp"

#include "game/frame/missing_hook.hpp"

namespace {

/// No ad service: nothing to show, and an ad asked for ends at once without its reward.
class NoRewardedAds : public IRewardedAds {
 public:
  bool CanShowRewardedAds() override {
    WarnMissingHook("StoreServices::rewardedAds");
    return false;
  }
  void ShowRewardedAd(std::function<void(bool)> done) override {
    WarnMissingHook("StoreServices::rewardedAds");
    if (done) done(false);
  }
};

}  // namespace

IRewardedAds& StoreServices::Ads() {
  static NoRewardedAds none;
  return rewardedAds ? *rewardedAds : none;
}
