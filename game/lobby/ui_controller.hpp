#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/tween/sequence.hpp"
#include "engine/tween/tween.hpp"
#include "game/audio/sound_type.hpp"
#include "game/screens/screen_base.hpp"

namespace tl {
class GameObject;
class ParticleSystem;
class RectTransform;
class Rigidbody2D;
class Slider;
class Text;
class UiImage;
struct Sprite;
}  // namespace tl
class CustomButton;
struct ResponseData;

/// The lobby's main menu (`ScreenName::MainMenu`): the player's name, balances, level, XP and the
/// character's energy over the lobby set, idle decorations driven by the device's tilt (a crab that
/// walks by, a beach ball, side buttons that drift), the buttons to the other lobby screens, and the
/// Surf button, which checks the character's energy and board, asks the server for a run and loads
/// the game scene.
class UIController : public Screen_Base {
 public:
  using SoundType = Quillmere::AudioPooling::SoundType;

  // Tunables of the decorations.
  static constexpr float kPanelSeconds = 0.5f;          // s, top and bottom bars sliding in and out
  static constexpr float kPanelShownY = 150.f;          // anchored y: upper bar −150, lower bar +150
  static constexpr float kButtonHiddenY = -200.f;       // anchored y of the side buttons when hidden
  static constexpr float kButtonDelayBase = 0.4f;       // s before the first side button moves
  static constexpr float kButtonDelayStep = 0.1f;       // s added per button
  static constexpr float kButtonInSeconds = 0.5f;
  static constexpr float kButtonOutSeconds = 1.f;
  static constexpr float kFadeSeconds = 1.f;            // s, the scene-change fade
  static constexpr float kSliderSeconds = 0.35f;
  static constexpr float kDriftStartSeconds = 2.f;      // s of updates before the buttons drift
  static constexpr float kDriftRange = 40.f;            // canvas units per unit of tilt
  static constexpr float kDriftSpeed = 50.f;            // canvas units/s
  static constexpr float kBallForcePerTilt = 10.f;      // N per unit of tilt
  static constexpr float kBallTorquePerForce = -0.2f;   // N·m per N
  static constexpr float kBallForceRange = 1600.f;      // |anchored x| within which the tilt pushes the ball
  static constexpr float kBallMaxSpeedX = 40.f;         // canvas units/s
  static constexpr float kBallRangeX = 1300.f;          // |anchored x| the ball is kept within
  static constexpr float kCrabLeftX = 180.f;            // anchored x
  static constexpr float kCrabRightX = 1044.f;          // anchored x
  static constexpr float kCrabWalkSeconds = 5.f;
  static constexpr float kCrabReturnAt = 5.75f;         // s from the start of the walk
  static constexpr float kCrabResetSeconds = 0.1f;
  static constexpr float kShineStartDelay = 2.f;        // s before the Surf button first shines
  static constexpr glm::vec2 kShineFrom{-150.f, 95.f};  // anchored position of the shine
  static constexpr glm::vec2 kShineTo{150.f, -95.f};

  // Scene-wired members.
  tl::Ref<tl::UiImage> profilePic;
  tl::Ref<tl::RectTransform> upperPanel, lowerPanel;
  std::vector<tl::Ref<tl::RectTransform>> _rightButtonGroup, _leftButtonGroup;
  tl::Ref<tl::RectTransform> surfBtnRect, surfBtnShineRect;
  tl::Ref<tl::UiImage> surfBtnShineGlowRect;
  tl::Ref<tl::UiImage> sceneChangeFadeOut;
  tl::Ref<tl::Text> userNameText, totalCoinsInLobby, totalCansInLobby, xp_txt, level_txt;
  tl::Ref<tl::Slider> xp_slider, playerEnergySlider;
  tl::Ref<tl::UiImage> surferGenderIcon;
  /// Asset keys of the gender icons: male first, then female.
  std::vector<std::string> surferIconSprites;
  tl::Ref<tl::RectTransform> crab;
  tl::Ref<tl::GameObject> boardShadow;
  /// The lobby set's landing dust and wind. They stand in the world beside the character, outside
  /// this screen's document, so documents name them by their path under the hub's `landingObjects`
  /// ("VFX_WindFlow"), looked up when the menu first plays or stops them.
  tl::Ref<tl::ParticleSystem> vfx_LandingDust, vfx_WindFlow;
  std::string vfx_LandingDustPath, vfx_WindFlowPath;
  tl::Ref<tl::Rigidbody2D> beachBall;
  /// The greeting lines of the male and the female character.
  std::vector<SoundType> CharacterIntro, f_CharacterIntro;

  // The buttons whose clicks the menu handles.
  tl::Ref<CustomButton> surfButton, profileButton, rankingButton, upgradeButton, settingsButton, missionsButton,
      shareButton, shopButton, coinShopButton, energyShopButton, nameEditButton;

  // State.
  tl::Sequence surfBtnShineSq, sequenceCrab;
  tl::Ref<tl::RectTransform> beachBallRect;
  int tempRound = 0, f_tempRound = 0;
  float deviceAccelerometerX = 0.f, deviceAccelerometerY = 0.f;
  glm::vec2 accelCurrent{0.f};
  float acclInputTimer = 0.f;  // s

  static void Describe(tl::FieldSet<UIController>& f);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

  void Show() override;
  void ShowAgain(ScreenName prevScreen) override;
  void Hide(std::function<void()> OnAnimComplete) override;
  void DeviceBack() override;

  // Button handlers.
  void OnClickSurfBtn();
  void OnClickProfileBtn();
  void OnClickRankingBtn();
  void OnClickUpgradeBtn();
  void onClickSettingsBtn();
  void OnClickMissionsBtn();
  void OnClickShareBtn();
  /// `id` is a ShopId (0: the store's first page).
  void OnClickShopBtn(int id);
  void OnClickNameEditScreen();

  /// The player panel: name, coins, level, XP and energy, and the character's picture.
  void PlayerDataUpdate();
  /// Reads the device's tilt and advances the filter once; returns the filtered tilt.
  glm::vec2 DeviceAccelerometerX();
  /// Shows or hides the lobby decorations with the 3D content (lobby scene only).
  void OnToggle3DContent(bool show);
  /// Asks the server for a run (`get_surf`) and loads the game scene when it is granted.
  void GetGameData();

 private:
  void BuildCrabSequence();
  void ResetCrab();
  void SetCrabMovement(int value);
  void PlayGreeting();
  void StartShineSequence();
  void MoveButtons(float y, float seconds, bool killRunning);
  void FadeSceneChange(float alpha);
  /// Shows `screen` unless it is current. A screen that is not registered cannot open: the fade goes
  /// back so the menu stays in view and usable (the navigator logs it).
  void ShowScreenUnlessCurrent(ScreenName screen);
  /// "as ranking": the fade's object off, the fade to opaque, the screen unless current.
  void OpenFromMenu(const char* analyticsParam, ScreenName screen);
  void OnSurfReply(const ResponseData& response);
  /// The effect, found by its path the first time; null (with one warning) when there is none.
  tl::ParticleSystem* LobbyEffect(tl::Ref<tl::ParticleSystem>& effect, const std::string& path, bool& warned);
  /// Stops the wind and the dust and clears their particles.
  void StopLobbyEffects();
  void Listen(const tl::Ref<CustomButton>& button, std::function<void()> handler);

  bool dustWarned_ = false, windWarned_ = false;
  tl::Subscription toggle3DSubscription_;
  std::vector<tl::Subscription> buttonSubscriptions_;
  std::shared_ptr<tl::Sprite> profilePicSprite_;  ///< owns the texture of the picture shown
};
