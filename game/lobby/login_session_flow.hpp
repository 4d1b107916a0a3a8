#pragma once

/// The after-login step of the session flow, as the login screen asks for it. The screen navigator
/// implements it beside navigation; the login screen finds it on `ScreensManager::instance`.
class ILoginSessionFlow {
 public:
  virtual ~ILoginSessionFlow() = default;
  /// Resends a stored run result, loads the dashboard and opens the main menu.
  virtual void ProceedAfterLogin() = 0;
};
