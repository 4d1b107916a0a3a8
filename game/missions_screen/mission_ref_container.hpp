#pragma once
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/prefab/component_registry.hpp"

namespace tl {
class GameObject;
class Slider;
class Text;
class UiImage;
}  // namespace tl
class CustomButton;

/// The view of one mission row: icon, text, progress, reward and the collect button, with a
/// blocker laid over a claimed row.
class MissionRefContainer : public tl::Component {
 public:
  tl::Ref<tl::UiImage> missionIcon;
  tl::Ref<tl::Text> contentTxt;
  tl::Ref<tl::Slider> missionSlider;
  tl::Ref<tl::Text> currentLevelTxt, coinvalTxt;
  tl::Ref<CustomButton> collectBtn;
  /// The collect button's text.
  tl::Ref<tl::Text> collectBtnTxt;
  tl::Ref<tl::GameObject> blocker;

  static void Describe(tl::FieldSet<MissionRefContainer>& f);
};

/// One mission list's rows and its remaining time.
class MissionRowGroup : public tl::Component {
 public:
  tl::Ref<tl::Text> remainingTimeTxt;
  std::vector<tl::Ref<MissionRefContainer>> missionsUI;

  static void Describe(tl::FieldSet<MissionRowGroup>& f);
};
