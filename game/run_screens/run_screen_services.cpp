#include "game/run_screens/run_screen_services.hpp"

#include "game/frame/hook_fallback.hpp"

namespace {

class NoAds : public IInterstitialAds {
 public:
  void ShowInterstitialAd(std::function<void()> onClosed) override {
    warn.Note();
    if (onClosed) onClosed();
  }
  WarnOnce warn{"interstitial ad service", "the run screens"};
};

class NoMiniStore : public IMiniStore {
 public:
  void GetMiniStoreDetailsFromServer(int, std::function<void(bool)> done) override {
    warn.Note();
    if (done) done(false);
  }
  WarnOnce warn{"mini store", "the run screens"};
};

}  // namespace

IInterstitialAds& RunScreenServices::Ads() {
  static NoAds fallback;
  // Checked on each call, so a service set later takes over from the next call; the static
  // fallback keeps its warning state.
  return ads ? *ads : fallback;
}

IMiniStore& RunScreenServices::MiniStore() {
  static NoMiniStore fallback;
  return miniStore ? *miniStore : fallback;
}
