#pragma once
#include <any>
#include <functional>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/common/screen_name.hpp"


/// The parameters a screen is sent through `ScreensManager::SendMessageToScreen`.
using ScreenMessage = std::vector<std::any>;

/// Base of every screen. A screen registers itself with the navigator under `_screenName` when it
/// is created and is then shown, hidden, messaged and navigated back only through `ScreensManager`.
class Screen_Base : public tl::Component {
 public:
  ScreenName _screenName = ScreenName::None;
  /// Shown over the current screen instead of replacing it.
  bool showAsPopup = false;
  /// Gives way to popups as to full screens: hidden when a popup opens over it.
  bool overLapPopup = false;
  /// Set by the navigator while the screen is open.
  bool isActive = false;

  static void Describe(tl::FieldSet<Screen_Base>& f) { DescribeScreen(f); }
  /// The fields every screen shares, for the Describe of each subclass.
  template <class T>
  static void DescribeScreen(tl::FieldSet<T>& f) {
    f.Field("_screenName", static_cast<ScreenName T::*>(&Screen_Base::_screenName))
        .Field("showAsPopup", static_cast<bool T::*>(&Screen_Base::showAsPopup))
        .Field("overLapPopup", static_cast<bool T::*>(&Screen_Base::overLapPopup));
  }

  /// Called just before the screen is about to be shown.
  virtual void OnInitiateShow() {}
  /// The creation hook: registers with the navigator, then deactivates the screen's object.
  void Awake() override;
  /// Activates the screen's object.
  virtual void Show();
  /// Called when the screen becomes current again; shows it.
  virtual void ShowAgain(ScreenName prevScreen);
  /// Deactivates the object, then runs `OnAnimComplete`. Overrides that animate first must run
  /// `OnAnimComplete` exactly once when done: the navigator waits for it.
  virtual void Hide(std::function<void()> OnAnimComplete);
  /// Called when a popup opens over this screen (which stays visible under it).
  virtual void GoToBackground(ScreenName topScreen) {}
  /// Called on the current screen before it is hidden in favour of `nextScreen`.
  virtual void NextScreen(ScreenName nextScreen) {}
  /// The back key: the click sound, then the previous screen.
  virtual void DeviceBack();
  virtual void OnReceiveMessage(const ScreenMessage& params) {}
  /// Leaves the navigator's registry (unless another screen has taken the name since).
  void OnDestroy() override;
};
