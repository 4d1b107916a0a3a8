#pragma once
#include <cassert>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "game/common/screen_load_enum.hpp"
#include "game/common/screen_name.hpp"
#include "game/frame/hub_interfaces.hpp"
#include "game/lobby/login_session_flow.hpp"
#include "game/net/network_ui.hpp"
#include "game/net/response_data.hpp"
#include "game/screens/player_data_session.hpp"
#include "game/screens/screen_base.hpp"

namespace tl {
class CanvasGroup;
template <class T>
class FieldSet;
}  // namespace tl
class CrossFadeLoading;

/// The one screen navigator: the registry of screens by name, the stack of open screens, the
/// current and previous screen, the two loading overlays, the device back key and the additive
/// loading, unloading and restarting of the game scene.
///
/// Screen changes finish in the screens' `Hide` completions, which may come frames later; a
/// navigation asked for while such a Hide runs waits for it and then runs in the order asked.
///
/// Beside the navigation it runs the session: remote configuration, automatic login or the login
/// screen, the resend of a stored run result, the dashboard, the lobby character and the main menu,
/// and the restart of all that when the server refuses the session.
class ScreensManager : public tl::Component,
                       public IScreensNavigator,
                       public INetworkUi,
                       public ILoginSessionFlow {
 public:
  static inline ScreensManager* instance = nullptr;
  /// The screen a push message asked for.
  static inline ScreenName deepLinkScreen = ScreenName::None;

  static constexpr int kLobbySceneBuildIndex = 0;
  static constexpr int kGameSceneBuildIndex = 1;
  static constexpr float kGameSceneLoadDelay = 1.5f;  // s of real time before the game scene loads
  static constexpr float kLobbySoundsDelay = 2.f;     // s of scaled time after start-up
  static constexpr int kSessionRequestTimeOut = 10;   // s: login check, takeover, dashboard
  static constexpr int kSurfDataTimeOut = 20;         // s: update_score
  static constexpr int kHttpPayloadTooLarge = 413;    // the server will never take a result this large
  static constexpr int kLogoutTimeOut = 45;           // s: logout from the other-device prompt
  /// Preferences key of the app version that last got past the login.
  static constexpr const char* kOldAppVersionKey = "OldAppVersion";
  using FormFields = std::map<std::string, std::string>;

  /// Parent of the lobby screens; activated when the navigator is created so every screen registers.
  tl::Ref<tl::GameObject> screensHolder;
  /// Path among the scene's roots ("Root/Child") of the loading overlays' parent, activated with
  /// `screensHolder` so the overlays register before the loading shows. They stand on a root canvas
  /// of their own, above every screen canvas of the lobby and the run and below the popups, which a
  /// reference inside this object cannot reach; that root must come before this one in the scene.
  std::string overlaysHolderPath;
  /// The lobby UI; not interactable while the game scene loads.
  tl::Ref<tl::CanvasGroup> mainMenuCGrp;
  /// The full-screen fade that covers screen changes (held here for the screens that fade in).
  tl::Ref<CrossFadeLoading> crossFadeLoader;
  /// Path among the scene's roots of the fade's object, taken when the navigator is created and
  /// `crossFadeLoader` is unset. The fade stands on a root canvas of its own, above every screen
  /// canvas of the lobby and the run and below the loading overlays; that root must come before
  /// this one in the scene.
  std::string crossFadeLoaderPath;
  float waitTillScreenChange = 1.2f;  // s of real time after a game-scene change
  /// Starts the session when the navigator starts (the lobby scene sets it; a navigator built
  /// without it only navigates).
  bool startSessionFlow = false;
  /// Set from the update_score reply; the Surf button and the result screen then restart the session.
  bool isRelaunch = false;
  /// When set, replaces the session restart of RelaunchAPI (tests record restarts with it).
  std::function<void(bool clearData)> relaunchSession;
  /// Opens the rankings the way the main menu's ranking button does; set by the main menu.
  std::function<void()> openRankingFromMenu;
  /// Asked for the back key after the popup and before the current screen (a popup of its own, as
  /// the mini store, closes on it); returns whether it took the key.
  std::function<bool()> takeBackKey;

  std::map<ScreenName, tl::Ref<Screen_Base>> screensInScene;
  /// Open screens, the most recent last.
  std::vector<ScreenName> activeScreens;
  ScreenName previousScreen = ScreenName::None;

  static void Describe(tl::FieldSet<ScreensManager>& f);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  /// Adds `screen` under `name` unless the name is taken.
  void RegisterScreen(ScreenName name, Screen_Base* screen);
  /// Removes the entry of `name` only while it is still `screen`.
  void UnregisterScreen(ScreenName name, const Screen_Base* screen);

  // Navigation.
  void ShowScreen(ScreenName screen) override;
  void ShowPreviousScreen();
  void CloseScreensTill(ScreenName screen, bool removeThisAlso);
  void HideTopScreen(bool isNeedShowAgain);
  /// An action run once after the next HideTopScreen has finished.
  void RegisterHideAnimCompleteEvent(std::function<void()> action) { _OnHideAnimComplete = std::move(action); }
  /// The current screen's back behaviour, without the key.
  void ManualDeviceBack();
  void DeepLinkWhenAppIsOpen(ScreenName screen) override;
  void CheckForDeeplinks() override;
  void SetDeepLinkScreen(ScreenName screen) override { deepLinkScreen = screen; }

  ScreenName currentScreen() const override { return currentScreen_; }
  ScreenName GetPreviousScreen() const { return previousScreen; }
  /// True while a screen's Hide that the navigator waits for has not finished.
  bool IsHideRunning() const { return hideRunning_; }

  /// The registered screen as T (null when it is another type). The name must be registered.
  template <class T = Screen_Base>
  T* GetScreen(ScreenName name) const;
  /// The same, but null when the name is not registered.
  template <class T = Screen_Base>
  T* CheckAndGetScreen(ScreenName name) const {
    return dynamic_cast<T*>(Find(name));
  }
  void SendMessageToScreen(ScreenName name, const ScreenMessage& params);

  // Loading overlays (never on the stack, never the current screen).
  void ShowLoading(bool isMiniLoading, const std::string& customTxt) override;
  void HideLoading() override;
  int GetMiniOrFullLoadingShowing() const override;
  bool isLoadingOpened() const { return isLoadingOpened_; }
  void CheckAndLoadScreen(ScreenName screen, std::function<void()> onScreenLoaded);
  void LoadScreen(ScreenName screen, std::function<void()> onComplete);

  // The game scene. Run the routines on the navigator: `StartRoutine(LoadGameScene(true))`.
  tl::Routine LoadGameScene(bool raiseEventOnComplete);
  tl::Routine UnloadGameScene(bool raiseEventOnComplete, ScreenLoadEnum value);
  void ExitGamePlay(ScreenLoadEnum value);
  void RestartGamePlay();
  tl::Event<ScreenLoadEnum>& OnGameSceneToggleEvent() override { return onGameSceneToggle_; }

  // What the REST client asks of the screens (the popup goes to the popup panel).
  void ShowPopup(const std::string& msg, const std::string& title, const std::string& yesText,
                 const std::string& noText, bool showCloseButton, std::function<void()> yes, std::function<void()> no,
                 std::function<void()> close, bool canTakeDeviceBack) override;
  void UpdateTimerMessage_Maintenance(bool inDays, int time) override;
  void RelaunchAPI(bool clearData) override;
  void RelaunchAfterRefusedSession() override;
  void QuitApplication() override;

  // The session flow.
  /// Fetches the remote configuration, then shows the login screen (no stored token) or logs in.
  void GetRemoteConfig();
  /// check_logindetails with the stored token, with the other-device prompt and the registration step.
  /// `afterRetry`: the player pressed RETRY on this request's error; a second error offers a fresh
  /// login instead of the same RETRY again.
  void AutomaticLogin(bool afterRetry = false);
  /// After a login: resends a stored run result, loads the dashboard, builds the lobby character,
  /// shows the main menu and follows a pending link.
  void ProceedAfterLogin() override;
  /// Loads the dashboard into the player data, then runs `customAction` (not run when the reply's
  /// character differs from the stored one: the session restarts instead). `unitId` is sent only
  /// when not empty.
  void GetDashBoardAPIDataAndProceed(std::function<void()> customAction, const std::string& unitId = "",
                                     bool afterRetry = false);
  /// Posts update_score (20 s). With `canSendData` every failure comes back to `callback`; without,
  /// errors show the popups with CANCEL. Every reply sets isRelaunch from its "relaunch"; the stored
  /// run result is deleted only after a reply that is neither error nor time-out.
  void SendSurfDataToServer(FormFields fields, bool canSendData, std::function<void(const ResponseData&)> callback);
  /// Sends a run result left on file (update_score, failures handed back), then runs `then` whatever
  /// the reply; runs it at once when there is none.
  void SendStoredSurfDataThen(std::function<void()> then);
  /// The session restart itself, whatever `relaunchSession` says.
  void ContinueRelaunchAPI(bool clearData);

 private:
  Screen_Base* Find(ScreenName name) const;
  ScreenName Top() const { return activeScreens.empty() ? ScreenName::None : activeScreens.back(); }
  bool OnStack(ScreenName name) const;
  void RemoveFromStack(ScreenName name);
  /// Puts `name` on top of the stack and shows it (ShowAgain when it was already open).
  void ShowOnStack(ScreenName name);
  void ShowScreenOnTop(ScreenName name);
  /// Hides `screen` and runs `done` when its Hide completes; navigation waits meanwhile.
  void HideThen(Screen_Base* screen, std::function<void()> done);
  void FinishHide();
  /// Queues `retry` while a Hide runs; true when it was queued.
  bool WaitForHide(std::function<void()> retry);
  void OpenLinkedScreen(ScreenName screen);
  void SetLobbyInteractable(bool interactable);
  tl::Routine ReloadGameScene();

  tl::Routine StartSession();
  tl::Routine RelaunchInGameScene(bool clearData);
  void OnRemoteConfig(const ResponseData& response);
  void ShowFailedConfiguration();
  void OnLoginDetails(const ResponseData& response);
  void ShowOtherDevicePrompt(const std::string& msg, int lCode);
  void ContinueOnThisDevice(const std::string& msg, int lCode);
  void LogoutFromOtherDevicePrompt();
  void ShowLoginScreen(bool registrationStep);
  void AfterLogin(int lCode);
  void OnDashboard(const ResponseData& response, const std::function<void()>& customAction);
  /// A start-up request failed again after RETRY: a server error offers a fresh login (the stored
  /// session is what the server cannot use), no connection offers RETRY once more.
  void OnStartupRequestFailedAgain(const ResponseData& response, std::function<void(ScreensManager&)> retry);
  /// Deletes the player record and the settings and forgets the selected character; the stored
  /// run result stays.
  void ClearLocalData();
  /// Drops the session, the player record and the selected character; the settings stay.
  void ClearSession();

  ScreenName currentScreen_ = ScreenName::None;
  bool isLoadingOpened_ = false;
  PlayerDataSession playerSession_;
  std::function<void()> _OnHideAnimComplete;
  tl::Event<ScreenLoadEnum> onGameSceneToggle_;

  bool hideRunning_ = false;
  std::uint64_t hideSerial_ = 0;
  tl::Ref<Screen_Base> hidingScreen_;
  std::function<void()> hideDone_;
  std::deque<std::function<void()>> waitingNavigation_;
};

template <class T>
T* ScreensManager::GetScreen(ScreenName name) const {
  Screen_Base* screen = Find(name);
  // Callers that may run while the screen's scene is not loaded use CheckAndGetScreen.
  assert(screen && "GetScreen of a screen that is not registered");
  return dynamic_cast<T*>(screen);
}
