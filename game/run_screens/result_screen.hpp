#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "engine/tween/tween.hpp"
#include "game/common/surf_result_data.hpp"
#include "game/frame/hub_interfaces.hpp"
#include "game/run_screens/run_result.hpp"
#include "game/screens/screen_base.hpp"

namespace tl {
class GameObject;
class RectTransform;
class Slider;
class Text;
class Transform;
class UiImage;
}  // namespace tl
class CustomButton;
class ResultStage;
struct ResponseData;

/// The screen that closes every run (`ScreenName::ResultScreen`): it counts the run's numbers up,
/// saves the run result to the pending-result file, uploads it with `update_score`, then shows the
/// character's energy, board damage, XP and level as the server reports them. Surf again asks for a
/// new run, home goes back to the lobby, sync sends the result again after a failed upload.
class ResultScreen : public Screen_Base, public IResultScreenActions {
 public:
  // Tunables.
  static constexpr float kCountUpSeconds = 2.f;
  static constexpr float kGroupMoveSeconds = 0.5f;
  static constexpr float kGroupShownY = 0.f;      // anchored y of a group in view
  static constexpr float kGroupHiddenY = -250.f;  // anchored y of a group out of view
  static constexpr float kErrorGroupDelay = 1.f;  // s after a failed upload
  static constexpr float kSyncAwayDelay = 1.5f;   // s after a success
  static constexpr float kButtonsInDelay = 3.5f;  // s after a success
  static constexpr float kBarSeconds = 1.f;
  static constexpr float kXpBarSeconds = 1.5f;
  static constexpr float kBadgeSeconds = 0.1f;
  static constexpr float kGodRaySeconds = 8.f;         // s per turn
  static constexpr float kPodiumDegreesPerSecond = 20.f;
  static constexpr float kBackgroundScrollPerSecond = 0.01f;  // UV units/s, x and y
  static constexpr float kLetterPopSeconds = 1.f;
  static constexpr float kLetterGapSeconds = 0.3f;
  static constexpr float kWordBonusSeconds = 0.5f;
  static constexpr float kWordBonusDelay = 2.f;
  static constexpr const char* kLongestDistanceKey = "LongestDistance";
  static constexpr const char* kHighScoreKey = "highScore";

  // Scene-wired views.
  tl::Ref<tl::Text> scoreTxt, coinsTxt, totalCoinsTxt, rideTimeTxt, distanceTxt, levelTxt, xpTxt, xpGainedTxt,
      energyTxt, damageTxt, highScoreTxt, errorTxt, versionTxt;
  tl::Ref<tl::Slider> xpBar;
  tl::Ref<tl::UiImage> energyFill, damageFill, levelShield, xpBarFill, genderImage;
  tl::Ref<tl::GameObject> highScoreBadge, highScoreParticles;
  tl::Ref<tl::RectTransform> btnGroup, syncDataBtnGroup, godRays;
  tl::Ref<tl::Transform> podium, characterParent;
  tl::Ref<CustomButton> surfAgainBtn, homeBtn, syncDataBtn;
  /// The word-letter icon copied once per letter taken in the run (under its own parent), and the
  /// word-hunt score that pops when the whole word was taken.
  tl::Ref<tl::UiImage> wordLetterTemplate;
  tl::Ref<tl::Transform> wordHuntScoreTxt;
  /// Asset keys: the level shield and XP bar fill below and at the top level; the gender art.
  std::vector<std::string> levelShieldSprites, xpBarFillSprites, genderSprites;

  // State.
  std::optional<ResultScore> r_scr;
  int longestDistance = 0;
  bool canTakeBackBtn = false;
  /// The record of the last upload (what the pending file holds).
  SurfResultData lastResult;

  static void Describe(tl::FieldSet<ResultScreen>& f);

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  void Show() override;
  void DeviceBack() override;

  /// Surf again; also the retry action of its own get_surf.
  void OnRestartBtnClick();
  /// Home; also the cancel action of surf again's get_surf and the hub's deep-link routing.
  void OnExitBtnClick() override;
  /// Sends the result again after a failed upload.
  void OnClickSyncDataBtn();

  /// The reply handler of the upload (public for the hub's resend path and tests).
  void OnSurfDataReply(const ResponseData& response);

 private:
  void StartCountUps();
  tl::Routine WordLetterAnimation();
  void BuildAndUpload();
  void ShowServerResult(const ResultScore& score);
  void OnSurfAgainGranted(const nlohmann::json& reply);
  void MoveGroup(tl::RectTransform* group, float y, float delay);
  void SetPlayerPose(bool toResult);
  int RespawnCount() const;

  std::vector<tl::Tween> countUps_;
  std::vector<tl::Subscription> buttonSubscriptions_;
  tl::Tween godRayTween_;
  tl::Ref<ResultStage> stage_;  // where the character stands while the screen is up
  std::vector<tl::Ref<tl::UiImage>> letters_;
  std::vector<std::string> letterKeys_;  // the gateway's sprite loads this screen holds
  int oldLevel_ = -1;
};
