#pragma once
// What the run hub asks of the screens, the popup, the image download, the character presenter, the
// level data, mission tracking and the result screen. Each is implemented by its own subsystem and
// handed to GameManager (tests hand in fakes).
#include <functional>
#include <memory>
#include <string>

#include "engine/core/event.hpp"
#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"
#include "game/common/char_details.hpp"
#include "game/common/level_types.hpp"
#include "game/common/missions_type.hpp"
#include "game/common/player_state.hpp"
#include "game/common/screen_load_enum.hpp"
#include "game/common/screen_name.hpp"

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
