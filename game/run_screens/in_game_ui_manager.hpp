#pragma once
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/run_screens/power_up_icon_set.hpp"

/// The run's sound bed and a second set of power-up timer icons beside the HUD's: when the run
/// starts the ambience group plays the surf and the jet ski that tows the surfer in; the icons (if
/// the scene gives any) follow the power-ups collected, a little after the HUD's.
class InGameUIManager : public tl::Component {
 public:
  static constexpr float kPowerUpShowDelay = 0.2f;  // s after the pickup

  std::vector<tl::Ref<tl::RectTransform>> powerUpIcons;
  std::vector<tl::Ref<tl::UiImage>> powerUpFills;
  PowerUpIconSet powerUps{powerUpIcons, powerUpFills};

  static void Describe(tl::FieldSet<InGameUIManager>& f);

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  tl::Routine StartAmbience();
  tl::Routine ShowIconAfter(int index, float seconds);

  std::vector<tl::Subscription> subscriptions_;
};
