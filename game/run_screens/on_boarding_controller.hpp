#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "game/common/on_board_status.hpp"
#include "game/frame/hub_interfaces.hpp"

namespace tl {
template <class T>
class FieldSet;
class GameObject;
class Text;
class Transform;
}  // namespace tl
class CustomButton;

/// The first-run tutorial: it freezes or slows the run at fixed moments, puts an explanation over a
/// dimmed screen, lifts the HUD element it explains above the dimmer, and waits until the player
/// does what was asked. Progress is `GameManager::onBoardingStatus`, written by the player states,
/// the stunt buttons and the panels' next buttons. It runs only while `GameManager::isOnBoarding`
/// is set, sits under the HUD's tutorial overlay, and registers itself as `GameManager::runTutorial`.
class OnBoardingController : public tl::Component, public IRunTutorial {
 public:
  // Time scales of the steps.
  static constexpr float kFrozen = 0.f;
  static constexpr float kIntroFrozen = 0.0001f;   // the greeting waits for the first hold
  static constexpr float kMessageFrozen = 0.001f;  // a message waits for its next button
  static constexpr float kSlowed = 0.1f;           // after a panel, until the player holds again
  // Game-time waits, s.
  static constexpr float kAfterIntroTow = 0.2f;
  static constexpr float kBeforeInWave = 1.f;
  static constexpr float kBeforeLastMessage = 2.f;
  static constexpr float kBeforeNormalRun = 5.f;
  static constexpr float kAirStuntFallback = 10.f;  // game time without an air stunt before the step ends

  static constexpr const char* kNoNickname = "Nick";
  static constexpr const char* kInWaveText = "Stay in the highlighted zone to perform In-Wave tricks.";
  static constexpr const char* kInWaveFailedText = "Nice try! You need some practice.";
  static constexpr const char* kInWaveDoneText = "Awesome!! You are a Quick learner.";
  static constexpr const char* kAirStuntText = "Surf from bottom to top to perform Aerial tricks.";
  static constexpr const char* kCompletedText = "Well done! You are good to explore the Surfing Adventure.";

  /// Panels: 0 the common message (`commonInfoTxt`, next button), 1 the greeting (`introTxt`),
  /// 2 the profile, 3 the info, 4 the stunt panel.
  std::vector<tl::Ref<tl::GameObject>> onBoardingScreens;
  tl::Ref<tl::Text> commonInfoTxt, introTxt;
  tl::Ref<tl::GameObject> blockerBg;  ///< the dimmer behind a shown panel
  /// The HUD elements lifted above the dimmer while they are explained; siblings of the overlay.
  tl::Ref<tl::Transform> profileGroup, infoGroup, stuntGroup, surfBtn;
  int profileIndex = 0, infoIndex = 0, stuntGroupIndex = 0, surfIndex = 0;
  tl::Ref<CustomButton> pauseBtn;
  tl::Ref<CustomButton> commonNextBtn, profileNextBtn, infoNextBtn;
  float timeBetweenScreens = 2.5f;  // s of game time
  bool delayForAirStunt = false;
  float airStuntDelayTimer = 0.f;   // s of game time

  static void Describe(tl::FieldSet<OnBoardingController>& f);

  /// The greeting's name: the nickname with its first character upper-cased (UTF-8 aware; text
  /// that is not valid UTF-8 is left as it is); "Nick" when there is no nickname at all.
  static std::string GreetingName(std::optional<std::string_view> nickname);
  /// The intro panel's text for `nickname`.
  static std::string IntroText(std::optional<std::string_view> nickname);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  /// The profile and info panels' next buttons: the status becomes `status`.
  void OnClicknextBtn(int status);
  /// The message panel's next button: panels away, the run slowed until the player holds again.
  void OnClickCommonNextBtn();

  bool IsGuidingRun() const override { return guiding_; }

 private:
  tl::Routine Steps();
  tl::Routine ResumeOnTap();
  tl::WaitUntil Until(OnBoardStatus status) const;
  void HidePanels();
  void ShowPanel(int index);
  void ShowMessage(const std::string& text);
  void Lift(const tl::Ref<tl::Transform>& group);
  void PutBack(const tl::Ref<tl::Transform>& group, int index);
  void OnFall();
  void Finish();

  bool guiding_ = false;
  tl::RoutineHandle steps_, resume_;
  tl::Subscription stateSub_;
  std::vector<tl::Subscription> buttonSubs_;
};
