#pragma once
// What the run hub asks of the screens, the popup, the image download, the character presenter, the
// level data, mission tracking and the result screen. Each is implemented by its own subsystem and
// handed to GameManager (tests hand in fakes).
#include <functional>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/event.hpp"
#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"
#include "game/common/char_details.hpp"
#include "game/common/level_types.hpp"
#include "game/common/missions_type.hpp"
#include "game/common/pickup_types.hpp"
#include "game/common/player_state.hpp"
#include "game/common/screen_load_enum.hpp"
#include "game/common/screen_name.hpp"
#include "game/common/stunt.hpp"

namespace tl {
class GameObject;
class Sprite;
class Transform;
}  // namespace tl

/// Screen navigation: the only way screens are shown.
class IScreensNavigator {
 public:
  virtual ~IScreensNavigator() = default;
  virtual void ShowScreen(ScreenName screen) = 0;
  virtual void HideLoading() = 0;
  virtual void CheckForDeeplinks() = 0;
  virtual void DeepLinkWhenAppIsOpen(ScreenName screen) = 0;
  virtual ScreenName currentScreen() const = 0;
  /// Raised after each game-scene load, unload or restart.
  virtual tl::Event<ScreenLoadEnum>& OnGameSceneToggleEvent() = 0;
  /// The screen a pending deep link opens.
  virtual void SetDeepLinkScreen(ScreenName screen) = 0;
};

/// The one modal popup.
class IPopupPresenter {
 public:
  virtual ~IPopupPresenter() = default;
  virtual void ShowPopup(const std::string& message, const std::string& title, const std::string& yesText,
                         const std::string& noText, bool closeButton, std::function<void()> yesAction,
                         std::function<void()> noAction, std::function<void()> closeAction,
                         bool backKeyCloses) = 0;
  virtual void ForceClosePopUp() = 0;
};

/// Image download from the server, as a routine the caller runs.
class IImageDownloader {
 public:
  using SpriteCallback = std::function<void(bool, std::shared_ptr<tl::Sprite>)>;
  virtual ~IImageDownloader() = default;
  /// Downloads `url` (from the on-disk cache when `cache`) after `delaySeconds` and calls back.
  virtual tl::Routine GetTextureRequest(std::string url, SpriteCallback callback, bool cache, float delaySeconds) = 0;
};

/// The presenter of the selected character in the lobby, the run and the result screen.
class ICharacterPresenter {
 public:
  virtual ~ICharacterPresenter() = default;
  /// Builds `details` under `parent` and calls back with success.
  virtual void CreatePlayer(const CharDetails& details, tl::Transform* parent, std::function<void(bool)> callback) = 0;
  /// The built character, null until built.
  virtual tl::GameObject* characterObj() const = 0;
  virtual void ToggleCharacterOnPause(bool show) = 0;
};

/// The run's world state as the hub reads it.
class ILevelDataView {
 public:
  virtual ~ILevelDataView() = default;
  /// The last player state received.
  virtual PlayerState GetPlayerState() const = 0;
  virtual MovmentCaseType ObstacleMovmentCase() const = 0;
};

/// Mission progress during a run.
class IMissionsTracker {
 public:
  virtual ~IMissionsTracker() = default;
  virtual void CheckAndTrack_Distance_MissionData(MissionsType type, int id, float distance, float time) = 0;
};

/// The result screen's actions the hub may take.
class IResultScreenActions {
 public:
  virtual ~IResultScreenActions() = default;
  /// The home button.
  virtual void OnExitBtnClick() = 0;
};

/// What the run's world and screens call on the surfer (the player state machine).
class ISurfer {
 public:
  virtual ~ISurfer() = default;
  virtual PlayerState CurrentPlayerState() const = 0;
  /// The stunt in progress (NONE when none).
  virtual Stunt customStunt() const = 0;
  virtual bool InWater() const = 0;
  /// Makes the fly-board state current; false (and nothing changes) while falling or in the intro.
  virtual bool FlyBoardStateSwitch() = 0;
  virtual void FallStateSwitch() = 0;
  /// Remembers the current state as the one a continue resumes (a boss hit, before FallStateSwitch).
  virtual void CacheStateOnFall() {}
  /// MAGNET only: shows or hides the magnet range and sets GameManager::hasMagnet.
  virtual void ToggleOnPowerUpCollected(PowerUpType type, bool on) = 0;
  /// The shield display around the surfer.
  virtual void SetShieldStatus(bool on) = 0;
  virtual tl::Transform* playerTransform() const = 0;
  virtual tl::Transform* CharacterBaseHolder() const = 0;
  virtual tl::Transform* SurfPos() const = 0;
  virtual void HideCharacterOnFall() = 0;
  virtual void ResetCharacterOnRespawn() = 0;
  virtual void SurfStateSwitchOnRespawn() = 0;
};

/// What the surfer asks of the run's world (the level data).
class IRunWorld {
 public:
  virtual ~IRunWorld() = default;
  virtual MovmentCaseType ObstacleMovmentCase() const = 0;
  /// The intro has ended outside the tutorial: the world starts moving.
  virtual void OnIntroReleased() = 0;
  /// The stunt bar's distance counter and its next target, rewritten by a fall after a continue.
  virtual void SetEnergyDistance(float distanceCovered, float target) = 0;
  /// A stunt button was paid for: the bar's distance counter restarts from the bar's new value.
  virtual void OnStuntButtonClick() = 0;
  /// The last player state the world received.
  virtual PlayerState GetPlayerState() const = 0;
};

/// The effects that follow the surfer during a run.
class IRunParticles {
 public:
  virtual ~IRunParticles() = default;
  /// The magnet aura on or off; it also shows or hides the surfer's magnet range (the world's magnet).
  virtual void ToggleMagnetPowerUp(bool isEnabled) = 0;
  virtual void RunDust(bool status) = 0;
  virtual void SkateSpark(bool status) = 0;
  virtual void FlyBoard(bool status, bool response) = 0;
  virtual void ObstacleHit(tl::Transform* parent, glm::vec3 position) = 0;
  virtual void DisableVfx() = 0;
};

/// The stunt score popup; it adds the score to the run's score.
class IScorePopup {
 public:
  virtual ~IScorePopup() = default;
  virtual void ShowStuntScore(const std::string& name, int score) = 0;
};

/// Mission reports made where things happen during a run.
class IMissionReports {
 public:
  virtual ~IMissionReports() = default;
  virtual void CheckAndTrack_Common_MissionData(MissionsType type, int id, SubMissionType sub, int visit) = 0;
  /// As above; true when a mission counted the report.
  virtual bool CheckAndTrack_Common_Counted(MissionsType type, int id, SubMissionType sub, int visit) {
    CheckAndTrack_Common_MissionData(type, id, sub, visit);
    return false;
  }
};

/// The stunt buttons and their energy bar.
class IStuntSelector {
 public:
  virtual ~IStuntSelector() = default;
  /// 0 to 1.
  virtual float EnergyBarValue() const = 0;
  virtual void OnStuntCompleted() = 0;
  /// Disables every usable stunt button.
  virtual void DisableActiveStuntButtons() = 0;
  /// Sets the energy bar (0 to 1) as the world's distance counter fills it.
  virtual void SetEnergySliderValue(float) {}
};

/// The in-run HUD as the surfer uses it.
class IRunHud {
 public:
  virtual ~IRunHud() = default;
  virtual void SetShieldDisable() = 0;
};

/// The first-run tutorial as the run's other parts see it.
class IRunTutorial {
 public:
  virtual ~IRunTutorial() = default;
  /// True while it guides the run in progress; it then starts the world itself.
  virtual bool IsGuidingRun() const = 0;
};

/// A settable reference to a subsystem behind an interface. When the implementation is a scene
/// object, pass it as `owner` too: the hook then reads null once that object is destroyed.
template <class I>
class ServiceHook {
 public:
  void Set(I* implementation, const tl::Object* owner = nullptr) {
    impl = implementation;
    tracked = owner != nullptr;
    life = owner ? owner->LifeToken() : std::weak_ptr<void>();
  }
  void Clear() { Set(nullptr); }
  I* Get() const { return tracked && life.expired() ? nullptr : impl; }
  I* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }

 private:
  I* impl = nullptr;
  bool tracked = false;
  std::weak_ptr<void> life;
};
