#pragma once
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/tween/sequence.hpp"
#include "engine/tween/tween.hpp"
#include "game/common/upgrade.hpp"

namespace tl {
class GameObject;
class ParticleSystem;
class Slider;
class Text;
class Transform;
class UiImage;
}  // namespace tl
class CustomButton;

/// One power-up's row of the upgrades screen: icon, title, description, level, duration, the
/// upgrade button with its cost, and the notice once the top level is reached.
class UpgradeReferenceContainer : public tl::Component {
 public:
  static constexpr float kSliderSeconds = 0.5f;
  static constexpr float kIconPunchScale = 1.3f;

  tl::Ref<tl::UiImage> powerupIcon;
  tl::Ref<tl::Text> powerupTitleTxt, powerupContentTxt, upgradeLevelTxt;
  tl::Ref<tl::Slider> powerupupgradeSlider;
  tl::Ref<tl::Text> powerupUpgradeCoinValTxt;
  tl::Ref<CustomButton> upgradeButton;
  tl::Ref<tl::Text> upgradeButtonText;
  tl::Ref<tl::Transform> coinBg;
  tl::Ref<tl::GameObject> maxOutTxt;
  tl::Ref<tl::ParticleSystem> upgradeParticle;
  tl::Ref<tl::Text> secondsText;
  std::string upgrade_key;

  static void Describe(tl::FieldSet<UpgradeReferenceContainer>& f);
  void OnDestroy() override;

  /// Sets the row up for entry `index` of the hub's upgrade list; a tap upgrades it.
  void Init(int index);
  /// The level, cost and seconds texts and the slider from `upgrade`.
  void Refresh(const Upgrade& upgrade);
  /// The top level: COMPLETED on an inactive button, the cost hidden and the notice shown.
  void ShowCompleted();
  void PlayParticle();

 private:
  void SliderUpdate(int level);
  tl::Tween slider_;
  tl::Sequence iconPunch_;
  tl::Subscription click_;
};
