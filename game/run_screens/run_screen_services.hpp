#pragma once
#include <functional>

/// The interstitial ad the run screens offer between runs and on resume.
class IInterstitialAds {
 public:
  virtual ~IInterstitialAds() = default;
  /// Shows an ad when one is due; `onClosed` runs when it has closed (at once when none shows).
  virtual void ShowInterstitialAd(std::function<void()> onClosed) = 0;
};

/// The mini store popup for a wallet that is short.
class IMiniStore {
 public:
  virtual ~IMiniStore() = default;
  /// Opens the mini store for `category` (3: energy cans, 4: coins); `done` gets whether the
  /// player bought what was missing.
  virtual void GetMiniStoreDetailsFromServer(int category, std::function<void(bool success)> done) = 0;
};

/// Where the run screens reach services that join the game later. An unset service is stood in for
/// by one that logs one warning naming it and carries on the way a declined offer would: no ad shows,
/// the store is closed without a purchase.
struct RunScreenServices {
  static inline IInterstitialAds* ads = nullptr;
  static inline IMiniStore* miniStore = nullptr;

  static IInterstitialAds& Ads();
  static IMiniStore& MiniStore();
};
