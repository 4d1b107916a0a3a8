#pragma once
#include <string>

#include "engine/core/event.hpp"

namespace tl {

/// The two kinds of ad unit a game owns.
enum class AdUnitKind { Rewarded = 0, Interstitial = 1 };

/// Error codes an ad provider reports with a failed load or display.
namespace AdError {
constexpr int kNoFill = 204;           ///< nothing to show right now
constexpr int kInvalidUnit = 400;      ///< the unit id is not 16 hexadecimal digits
constexpr int kNotInitialized = 401;   ///< a load or show before the provider has started
constexpr int kNotReady = 402;         ///< a show with nothing loaded
constexpr int kNoPresenter = 500;      ///< nothing can put the ad on screen
}  // namespace AdError

/// An advertising mediation service: it starts with a key, loads one ad per unit, says whether a
/// unit is ready, shows it and reports each step through its events. Events are raised on the main
/// thread, from `Tick` or from the ad's own view.
class AdProvider {
 public:
  virtual ~AdProvider() = default;

  /// Starts the service with its key; OnInitialized follows once it is up. Idempotent.
  virtual void Initialize(const std::string& sdkKey) = 0;
  virtual bool IsInitialized() const = 0;
  /// Asks for one ad of `unitId`; OnLoaded or OnLoadFailed follows.
  virtual void Load(AdUnitKind kind, const std::string& unitId) = 0;
  /// An ad of this kind is loaded and not yet shown.
  virtual bool IsReady(AdUnitKind kind) const = 0;
  /// Shows the loaded ad: OnDisplayed then OnHidden (with OnClicked and, for a rewarded ad,
  /// OnRewardReceived in between or after), or OnDisplayFailed.
  virtual void Show(AdUnitKind kind) = 0;
  /// Advances the service's own work (loads in flight, start-up) by `realSeconds`. Main thread.
  virtual void Tick(float realSeconds) = 0;

  Event<> OnInitialized;
  Event<AdUnitKind> OnLoaded;
  Event<AdUnitKind, int> OnLoadFailed;  ///< kind, error code
  Event<AdUnitKind> OnDisplayed;
  Event<AdUnitKind> OnClicked;
  Event<AdUnitKind> OnHidden;
  Event<AdUnitKind, int> OnDisplayFailed;  ///< kind, error code
  Event<> OnRewardReceived;
};

}  // namespace tl
