#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/tween/tween.hpp"
#include "game/missions/mission_records.hpp"
#include "game/screens/screen_base_anim.hpp"

namespace tl {
class RectTransform;
}  // namespace tl
class CustomButton;
class MissionRefContainer;
class MissionRowGroup;
struct ResponseData;

/// The missions screen (`ScreenName::MissionsScreen`): the player's current mission lists with
/// each mission's text, reward, progress and claim state, each list's remaining time, and claiming
/// the reward of a finished mission.
class MissionScreen : public Screen_Base_Anim {
 public:
  static constexpr float kShownY = -18.f;           // anchored y of the panel while open
  static constexpr float kShowSeconds = 0.5f;
  static constexpr float kHideSeconds = 0.3f;
  static constexpr float kHiddenX = 19.f, kHiddenY = 200.f;  // anchored position after closing
  static constexpr float kSliderSeconds = 0.5f;
  static constexpr float kCountUpSeconds = 2.f;
  static constexpr float kReplyDelay = 0.1f;  // s
  static constexpr const char* kIconPrefix = "MissionIcon_";

  tl::Ref<tl::RectTransform> missionPopupPanel;
  std::vector<tl::Ref<MissionRowGroup>> missionsUIParent;
  std::string missions_key;
  std::string timerKey;
  std::vector<MissionList_Type> missionsList;
  /// The on-screen back button: the back key's step.
  tl::Ref<CustomButton> backButton;

  static void Describe(tl::FieldSet<MissionScreen>& f);

  void Awake() override;
  void OnDestroy() override;
  void Show() override;
  void Hide(std::function<void()> OnAnimComplete) override;
  void DeviceBack() override;

  /// Claims the reward of the mission whose transaction is `transId`, shown on `row`.
  void OnClaimMission(MissionRefContainer& row, const std::string& transId, const std::string& requestId);
  void WeeklyMissionsCollectBtnClick(int) {}

  /// "05h:07m:09s" (days counted in the hours) for a list of more than an hour, else "07m:09s".
  static std::string RemainingTimeText(int secondsLeft, bool inHours);

 private:
  /// CANCEL of a failed request: the overlay goes and the screen closes.
  std::function<void()> CancelToBack();
  void LoadLists();
  void OnLists(const ResponseData& response);
  void FillRow(MissionRefContainer& row, const MissionList& mission, std::size_t list, std::size_t index);
  void StartListTimer(std::size_t list);
  void OnClaimReply(const ResponseData& response, MissionRefContainer& row);
  void StopTimers();

  /// One claim binding per row; a new fill replaces the row's binding.
  std::map<const MissionRefContainer*, tl::Subscription> collectClicks_;
  tl::Subscription backClick_;
  tl::Tween panel_;
  std::vector<tl::Tween> sliders_;
  tl::Tween countUp_;
};
