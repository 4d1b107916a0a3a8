#pragma once
#include <functional>

#include "engine/services/ad_provider.hpp"

namespace tl {

/// What a simulated viewer does with an ad on screen; `Player` leaves it to the person playing.
enum class AdViewer { Player, Watch, Skip, Click };

/// One ad to put on screen.
struct AdPresentation {
  AdUnitKind kind = AdUnitKind::Interstitial;
  float countdownSeconds = 3.f;  ///< s of real time before the ad may be closed as watched
  AdViewer viewer = AdViewer::Player;
};

/// What the ad's view reports back. Each is called at most once, `closed` last of all.
struct AdViewCallbacks {
  std::function<void()> clicked;
  /// The countdown ran out: the ad counts as watched.
  std::function<void()> watched;
  /// The view is gone; `watched` tells whether the countdown had run out.
  std::function<void(bool watched)> closed;
};

/// Puts a simulated ad on screen. The game installs one (its on-screen ad); tests install fakes.
class AdPresenter {
 public:
  virtual ~AdPresenter();
  /// Shows `ad` over everything; false when it cannot (nothing is called back then).
  virtual bool Present(const AdPresentation& ad, AdViewCallbacks callbacks) = 0;

  /// The installed presenter, or null.
  static AdPresenter* Current();
  /// Installs `presenter` (not owned; nullptr removes it). A presenter uninstalls itself when destroyed.
  static void Install(AdPresenter* presenter);

 private:
  static AdPresenter* installed;
};

}  // namespace tl
