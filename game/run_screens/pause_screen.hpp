#pragma once
#include <functional>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "game/screens/screen_base_anim.hpp"

namespace tl {
class GameObject;
class Slider;
class Text;
class UiImage;
}  // namespace tl
class CustomButton;

/// The menu over a paused run (`ScreenName::PauseScreen`, shown as a popup over the HUD): the run's
/// missions with their progress, resume (through the HUD's countdown), restart and home.
class PauseScreen : public Screen_Base_Anim {
 public:
  static constexpr const char* kMissionIconPrefix = "MissionIcon_";

  /// The mission rows as laid out in the document, each with "Icon", "Text", "Level" and "Progress"
  /// children; rows beyond the run's missions are hidden.
  std::vector<tl::Ref<tl::GameObject>> missionRows;
  tl::Ref<tl::Text> noMissionsTxt;
  tl::Ref<CustomButton> resumeBtn, restartBtn, homeBtn;

  static void Describe(tl::FieldSet<PauseScreen>& f);

  void Awake() override;
  void Show() override;
  /// The back key does nothing here: resume is a button, so the countdown always comes first.
  void DeviceBack() override {}

  void OnResumeBtnClick();
  void OnRestartBtnClick();
  void OnExitBtnClick();

 private:
  void FillMissionRows();
  std::vector<tl::Subscription> buttonSubscriptions_;
};
