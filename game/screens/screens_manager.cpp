/*
 * Turns navigation requests into changes of a stack of screen names and drives the loading
 * overlays and the game scene around it. A request first passes WaitForHide; if it must close a
 * screen, HideThen stores the rest of the work and FinishHide runs it once the screen reports
 * back, then releases the requests that queued up. That later work finds its screens again by
 * name, since they can vanish during the wait. The game-scene routines lock the lobby, swap scenes
 * in real time and announce the outcome through onGameSceneToggle_.
 */
#include "game/screens/screens_manager.hpp"

#include <algorithm>
#include <any>
#include <utility>

#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/ui/canvas_group.hpp"
#include "game/frame/game_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/screens/cross_fade_loading.hpp"
#include "game/screens/popup_manager.hpp"

TL_REGISTER_COMPONENT(ScreensManager);

namespace {
bool IsLoadingScreen(ScreenName name) {
  return name == ScreenName::LoadingScreen || name == ScreenName::MiniLoadingScreen;
}

/// The object at `path` among the scene's roots, or null with a warning naming `field` and what is lost.
tl::GameObject* FindWired(const char* field, const std::string& path, const char* lost) {
  tl::GameObject* object = tl::GameObject::Find(path);
  if (!object) tl::Log::Warn("ScreensManager::", field, " \"", path, "\" names no object: ", lost);
  return object;
}
}  // namespace

void ScreensManager::Describe(tl::FieldSet<ScreensManager>& f) {
  f.Ref("screensHolder", &ScreensManager::screensHolder)
      .Field("overlaysHolderPath", &ScreensManager::overlaysHolderPath)
      .Ref("mainMenuCGrp", &ScreensManager::mainMenuCGrp)
      .Ref("crossFadeLoader", &ScreensManager::crossFadeLoader)
      .Field("crossFadeLoaderPath", &ScreensManager::crossFadeLoaderPath)
      .Field("waitTillScreenChange", &ScreensManager::waitTillScreenChange)
      .Field("startSessionFlow", &ScreensManager::startSessionFlow);
}

void ScreensManager::Awake() {
  instance = this;
  // Cleared before the holders are activated below, because activation is what makes the screens
  // register; clearing afterwards would drop them again.
  screensInScene.clear();
  activeScreens.clear();
  isLoadingOpened_ = false;
  if (tl::GameObject* holder = screensHolder.Get()) holder->SetActive(true);
  if (!overlaysHolderPath.empty()) {
    if (tl::GameObject* holder = FindWired("overlaysHolderPath", overlaysHolderPath, "no loading overlay can show")) {
      holder->SetActive(true);
    }
  }
  if (!crossFadeLoader && !crossFadeLoaderPath.empty()) {
    if (tl::GameObject* fade = FindWired("crossFadeLoaderPath", crossFadeLoaderPath, "no screen change fades")) {
      crossFadeLoader = fade->GetComponent<CrossFadeLoading>();
      if (!crossFadeLoader) tl::Log::Warn("ScreensManager::crossFadeLoaderPath \"", crossFadeLoaderPath, "\" has no CrossFadeLoading: no screen change fades");
    }
  }
  // ShowLoading returns silently when its overlay is not registered, so this call has to follow
  // the activations above.
  ShowLoading(false, "");
}

void ScreensManager::Start() {
  // Every object of the lobby has been created by now, whatever the order.
  if (GameManager* hub = GameManager::instance) {
    // Links that are already set are kept; Start only fills the empty ones.
    if (!hub->screensManager) hub->screensManager.Set(this, this);
    if (PopupManager* popup = PopupManager::instance; popup && !hub->popupManager) hub->popupManager.Set(popup, popup);
  }
  // The REST client shows its popups and overlays through the navigator.
  if (NetworkManager* network = NetworkManager::instance; network && !network->networkUi) {
    network->networkUi.Set(this, this);
  }
  // Every request carries the stored session of the player data.
  if (NetworkManager* network = NetworkManager::instance; network && !network->networkSession) {
    // playerSession_ is a member, so the session handed out here lives exactly as long as this
    // navigator.
    network->networkSession.Set(&playerSession_, this);
  }
  if (startSessionFlow) StartRoutine(StartSession());
}

void ScreensManager::OnDestroy() {
  // A newer navigator may have taken `instance` in its Awake; destroying the older one must not
  // clear that.
  if (instance == this) instance = nullptr;
}

void ScreensManager::Update() {
  // A screen destroyed in the middle of its closing animation never reports back.
  if (hideRunning_ && !hidingScreen_) FinishHide();

  const tl::Input* input = tl::Engine::Current().Service<tl::Input>();
  // A back key pressed while a loading overlay is open is dropped, not kept for later. Otherwise
  // the first taker below ends the search, so one press closes one thing.
  if (!input || !input->backKeyDown() || isLoadingOpened_) return;
  if (PopupManager::CloseIfOpen()) return;
  if (takeBackKey && takeBackKey()) return;
  ManualDeviceBack();
}

Screen_Base* ScreensManager::Find(ScreenName name) const {
  auto it = screensInScene.find(name);
  return it == screensInScene.end() ? nullptr : it->second.Get();
}

bool ScreensManager::OnStack(ScreenName name) const {
  return std::find(activeScreens.begin(), activeScreens.end(), name) != activeScreens.end();
}

void ScreensManager::RemoveFromStack(ScreenName name) {
  // Searches from the top, so the most recent entry of the name goes. A reverse iterator's base()
  // lies one past its element, hence std::next: in [A, B, A] the match is index 2, next steps to
  // index 1, and base() of that is index 2, the entry erased.
  auto it = std::find(activeScreens.rbegin(), activeScreens.rend(), name);
  if (it != activeScreens.rend()) activeScreens.erase(std::next(it).base());
}

void ScreensManager::RegisterScreen(ScreenName name, Screen_Base* screen) {
  auto it = screensInScene.find(name);
  // An entry whose screen was destroyed tests false here and is overwritten, so a reloaded scene
  // can register the same name again.
  if (it != screensInScene.end() && it->second) return;  // the first screen of a name keeps it
  screensInScene[name] = screen;
}

void ScreensManager::UnregisterScreen(ScreenName name, const Screen_Base* screen) {
  auto it = screensInScene.find(name);
  if (it == screensInScene.end()) return;
  Screen_Base* registered = it->second.Get();
  // An entry whose screen is already gone is erased whoever asks; a live entry goes only at the
  // request of its own screen.
  if (registered == screen || registered == nullptr) screensInScene.erase(it);
}

// The caller must return at once when this gives true. The retry runs the whole method again, so
// it judges the stack as it is then, not as it was when the request came in.
bool ScreensManager::WaitForHide(std::function<void()> retry) {
  if (!hideRunning_) return false;
  waitingNavigation_.push_back(std::move(retry));
  return true;
}

// Call only while no Hide is running, since it overwrites hideDone_. All state is set before
// screen->Hide, because a screen without an animation may report back inside that very call. The
// serial rejects stale reports: if Hide 4 reports a second time while Hide 5 is running, 4 does
// not match 5 and nothing happens. The Ref covers a navigator destroyed before the report.
void ScreensManager::HideThen(Screen_Base* screen, std::function<void()> done) {
  hideRunning_ = true;
  hidingScreen_ = screen;
  hideDone_ = std::move(done);
  const std::uint64_t serial = ++hideSerial_;
  tl::Ref<ScreensManager> self(this);
  screen->Hide([self, serial] {
    ScreensManager* navigator = self.Get();
    // Only the first report of the Hide being waited for counts.
    if (navigator && navigator->hideRunning_ && navigator->hideSerial_ == serial) navigator->FinishHide();
  });
}

// hideRunning_ is cleared and hideDone_ emptied before the continuation runs, because the
// continuation may show a screen that navigates again and starts a new Hide with its own
// hideDone_.
void ScreensManager::FinishHide() {
  hideRunning_ = false;
  hidingScreen_.Reset();
  if (auto done = std::exchange(hideDone_, nullptr)) done();
  // Checked on each round: a retry may start another Hide, and the remaining requests then stay
  // queued for that one. Each is popped before it runs, since it may add to the queue or come back
  // into FinishHide.
  while (!hideRunning_ && !waitingNavigation_.empty()) {
    auto next = std::move(waitingNavigation_.front());
    waitingNavigation_.pop_front();
    next();
  }
}

void ScreensManager::ShowOnStack(ScreenName name) {
  Screen_Base* screen = Find(name);
  if (!screen) {
    tl::Log::Warn("Screen ", ToString(name), " left before it could be shown");
    // The callers have already set currentScreen_ to `name`; it falls back to what is really on
    // top.
    currentScreen_ = Top();
    return;
  }
  if (OnStack(name)) {
    // Moved to the top, so the back key closes the screen that is shown.
    RemoveFromStack(name);
    activeScreens.push_back(name);
    screen->isActive = true;
    screen->ShowAgain(previousScreen);
    return;
  }
  activeScreens.push_back(name);
  screen->isActive = true;
  screen->Show();
}

void ScreensManager::ShowScreen(ScreenName name) {
  if (IsLoadingScreen(name)) return;
  if (WaitForHide([this, name] { ShowScreen(name); })) return;
  Screen_Base* target = Find(name);
  if (!target) {
    tl::Log::Warn("Screen ", ToString(name), " is not registered; ", ToString(currentScreen_), " stays");
    // ShowLoading does nothing if the overlay is already up, and HideLoading closes both, so no
    // overlay is left open after the failed request.
    ShowLoading(false, "");
    HideLoading();
    return;
  }
  Screen_Base* current = Find(currentScreen_);
  // Asking for the screen that is already current only refreshes it: no Hide, and the stack stays
  // as it is.
  if (current && name == currentScreen_ && OnStack(name)) {
    target->isActive = true;
    target->ShowAgain(previousScreen);
    return;
  }
  // The current screen closes first unless the target is a popup and the current screen lacks
  // overLapPopup; then it stays open beneath. With no current screen the target is simply put on
  // top.
  if (current && (!target->showAsPopup || current->overLapPopup)) {
    target->OnInitiateShow();
    current->NextScreen(name);
    const ScreenName from = currentScreen_;
    HideThen(current, [this, from, name] {
      Screen_Base* closed = Find(from);
      if (closed) closed->isActive = false;
      const Screen_Base* shown = Find(name);
      const bool closedGivesWay = closed && closed->overLapPopup;
      const bool closedIsPopup = closed && closed->showAsPopup;
      const bool shownIsPopup = shown && shown->showAsPopup;
      // Decides whether the closed screen stays on the stack as a way back. Take [MainMenu, A],
      // neither a popup, and a request for MainMenu: if A has overLapPopup it is removed and the
      // stack becomes [MainMenu]; if not, A stays, becomes previousScreen, and the stack becomes
      // [A, MainMenu].
      if (closedGivesWay && (closedIsPopup || (!shownIsPopup && OnStack(name)))) {
        RemoveFromStack(from);
      } else {
        previousScreen = from;
      }
      currentScreen_ = name;
      ShowOnStack(name);
    });
    return;
  }
  ShowScreenOnTop(name);
}

void ScreensManager::ShowScreenOnTop(ScreenName name) {
  // Needs a registered name: ShowScreen has looked the target up just before, so Find is not null
  // here.
  Find(name)->OnInitiateShow();
  if (Screen_Base* current = Find(currentScreen_)) {
    current->GoToBackground(name);  // it stays visible under the popup
    previousScreen = currentScreen_;
  } else {
    previousScreen = ScreenName::None;
  }
  currentScreen_ = name;
  ShowOnStack(name);
}

void ScreensManager::ShowPreviousScreen() {
  if (WaitForHide([this] { ShowPreviousScreen(); })) return;
  if (currentScreen_ == ScreenName::None || IsLoadingScreen(currentScreen_)) return;
  Screen_Base* current = Find(currentScreen_);
  // previousScreen only decides whether going back is possible; the screen that appears is taken
  // from the stack.
  if (!current || !Find(previousScreen)) return;

  // The screen that closing the current one uncovers.
  const ScreenName uncovered = activeScreens.size() >= 2 ? activeScreens[activeScreens.size() - 2] : ScreenName::None;
  if (Screen_Base* below = Find(uncovered)) below->OnInitiateShow();
  current->NextScreen(uncovered);
  const ScreenName from = currentScreen_;
  HideThen(current, [this, from] {
    if (Screen_Base* closed = Find(from)) closed->isActive = false;
    RemoveFromStack(from);
    previousScreen = from;
    currentScreen_ = Top();
    Screen_Base* now = Find(currentScreen_);
    if (!now) return;
    now->isActive = true;
    // After the reward overlay the screen below is left as it is.
    if (from != ScreenName::CoinAnimationScreen) now->ShowAgain(from);
  });
}

// Closes everything in one call, passing no completion to Hide, so the closing animations are not
// waited for. For [MainMenu, A, B] and (MainMenu, false), B goes, then A, and the loop stops with
// MainMenu on top, which gets ShowAgain(A). With true, MainMenu goes too and nothing is shown
// again. A name that is not on the stack empties it.
void ScreensManager::CloseScreensTill(ScreenName screen, bool removeThisAlso) {
  if (WaitForHide([this, screen, removeThisAlso] { CloseScreensTill(screen, removeThisAlso); })) return;
  while (!activeScreens.empty()) {
    previousScreen = currentScreen_;
    currentScreen_ = activeScreens.back();
    activeScreens.pop_back();
    if (Screen_Base* closing = Find(currentScreen_)) {
      closing->Hide(nullptr);
      closing->isActive = false;
    }
    if (removeThisAlso ? currentScreen_ == screen : Top() == screen) break;
  }
  previousScreen = currentScreen_;
  currentScreen_ = Top();
  if (removeThisAlso || currentScreen_ == ScreenName::None) return;
  if (Screen_Base* now = Find(currentScreen_)) {
    now->isActive = true;
    now->ShowAgain(previousScreen);
  }
}

void ScreensManager::HideTopScreen(bool isNeedShowAgain) {
  if (WaitForHide([this, isNeedShowAgain] { HideTopScreen(isNeedShowAgain); })) return;
  const ScreenName top = Top();
  // On an empty stack a registered completion action is not run and stays stored for a later call.
  if (top == ScreenName::None) return;
  auto done = [this, top, isNeedShowAgain] {
    if (Screen_Base* closed = Find(top)) closed->isActive = false;
    RemoveFromStack(top);
    const ScreenName old = currentScreen_;
    currentScreen_ = Top();
    previousScreen = old;
    if (isNeedShowAgain) {
      if (Screen_Base* now = Find(currentScreen_)) {
        now->isActive = true;
        now->ShowAgain(previousScreen);
      }
    }
    // Emptied before it runs, so the action fires once and may itself register the next one.
    if (auto action = std::exchange(_OnHideAnimComplete, nullptr)) action();
  };
  Screen_Base* screen = Find(top);
  // An entry whose screen is gone has nothing to animate, so the bookkeeping runs at once and the
  // stack still shrinks.
  if (!screen) {
    done();
    return;
  }
  HideThen(screen, done);
}

void ScreensManager::ManualDeviceBack() {
  if (Screen_Base* current = Find(currentScreen_)) current->DeviceBack();
}

void ScreensManager::OpenLinkedScreen(ScreenName screen) {
  if (screen == ScreenName::RankingScreen && openRankingFromMenu) {
    openRankingFromMenu();
  } else {
    ShowScreen(screen);
  }
}

void ScreensManager::DeepLinkWhenAppIsOpen(ScreenName screen) {
  PopupManager::CloseIfOpen();
  // CloseScreensTill pops before it compares, so calling it with the menu on top would close the
  // menu as well.
  if (currentScreen_ != ScreenName::MainMenu) CloseScreensTill(ScreenName::MainMenu, false);
  OpenLinkedScreen(screen);
  deepLinkScreen = ScreenName::None;
}

void ScreensManager::CheckForDeeplinks() {
  GameManager* hub = GameManager::instance;
  if (hub && hub->dynamicReferrals && !hub->dynamicReferrals->empty()) {
    // The screen takes its code itself; a pending push screen waits for the next time.
    OpenLinkedScreen(hub->dynamicReferrals->begin()->first);
  } else if (deepLinkScreen != ScreenName::None) {
    // Cleared before opening, so a further check made while the screen opens cannot follow the
    // same link twice.
    const ScreenName screen = std::exchange(deepLinkScreen, ScreenName::None);
    OpenLinkedScreen(screen);
  }
}

void ScreensManager::SendMessageToScreen(ScreenName name, const ScreenMessage& params) {
  if (Screen_Base* screen = Find(name)) {
    screen->OnReceiveMessage(params);
  } else {
    tl::Log::Warn("Message for ", ToString(name), ", which is not registered");
  }
}

// An overlay that is already active is left alone, so a second call does not change its text.
// customTxt reaches only the full overlay, and before Show, so it is there when the overlay
// appears.
void ScreensManager::ShowLoading(bool isMiniLoading, const std::string& customTxt) {
  Screen_Base* overlay = Find(isMiniLoading ? ScreenName::MiniLoadingScreen : ScreenName::LoadingScreen);
  if (!overlay || overlay->isActive) return;
  isLoadingOpened_ = true;
  if (!isMiniLoading) overlay->OnReceiveMessage({std::any(customTxt)});
  overlay->isActive = true;
  overlay->Show();
  overlay->transform()->SetAsLastSibling();
}

void ScreensManager::HideLoading() {
  for (ScreenName name : {ScreenName::MiniLoadingScreen, ScreenName::LoadingScreen}) {
    Screen_Base* overlay = Find(name);
    if (!overlay || !overlay->isActive) continue;
    // One flag serves both overlays, which holds because this loop closes whichever of them are
    // active.
    isLoadingOpened_ = false;
    overlay->Hide(nullptr);
    overlay->isActive = false;
  }
}

// Gives 1 for the mini overlay, 2 for the full one and 0 for none; the mini one wins when both are
// active.
int ScreensManager::GetMiniOrFullLoadingShowing() const {
  const Screen_Base* mini = Find(ScreenName::MiniLoadingScreen);
  if (mini && mini->isActive) return 1;
  const Screen_Base* full = Find(ScreenName::LoadingScreen);
  return full && full->isActive ? 2 : 0;
}

void ScreensManager::CheckAndLoadScreen(ScreenName screen, std::function<void()> onScreenLoaded) {
  if (!Find(screen)) {
    ShowLoading(false, "");
    HideLoading();
  }
  if (onScreenLoaded) onScreenLoaded();
}

void ScreensManager::LoadScreen(ScreenName, std::function<void()> onComplete) {
  if (onComplete) onComplete();
}

void ScreensManager::SetLobbyInteractable(bool interactable) {
  if (tl::CanvasGroup* group = mainMenuCGrp.Get()) group->interactable = interactable;
}

// Leaves the lobby locked when it succeeds; UnloadGameScene unlocks it. With the default
// waitTillScreenChange it takes at least 1.5 + 1.2 = 2.7 s of real time plus the load itself.
tl::Routine ScreensManager::LoadGameScene(bool raiseEventOnComplete) {
  SetLobbyInteractable(false);
  // Real time, so the load also finishes while the game is paused at time scale 0.
  co_await tl::WaitForSecondsRealtime{kGameSceneLoadDelay};
  tl::SceneManager& scenes = tl::Engine::Current().scenes();
  auto load = scenes.LoadSceneAsync(kGameSceneBuildIndex, tl::LoadSceneMode::Additive);
  // Named, not a temporary: g++ 12 destroys a lambda temporary of a co_await expression twice.
  std::function<bool()> loaded = [load] { return !load || load->isDone(); };
  co_await tl::WaitUntil(loaded);
  if (tl::Scene* game = scenes.GetSceneByBuildIndex(kGameSceneBuildIndex)) scenes.SetActiveScene(game);
  co_await tl::WaitForSecondsRealtime{waitTillScreenChange};
  // ReloadGameScene passes false and raises the Game event itself.
  if (!raiseEventOnComplete) co_return;
  if (!Find(ScreenName::InGameUIScreen)) {
    // A game scene without its run screen has no run to show: the lobby comes back whole instead
    // of its menu standing over an empty world.
    tl::Log::Warn("The game scene has no ", ToString(ScreenName::InGameUIScreen), "; back to the lobby");
    co_await UnloadGameScene(true, ScreenLoadEnum::MainMenu);
    co_return;
  }
  onGameSceneToggle_.Raise(ScreenLoadEnum::Game);
}

tl::Routine ScreensManager::UnloadGameScene(bool raiseEventOnComplete, ScreenLoadEnum value) {
  tl::SceneManager& scenes = tl::Engine::Current().scenes();
  auto unload = scenes.UnloadSceneAsync(kGameSceneBuildIndex);
  std::function<bool()> unloaded = [unload] { return !unload || unload->isDone(); };
  co_await tl::WaitUntil(unloaded);
  if (tl::Scene* lobby = scenes.GetSceneByBuildIndex(kLobbySceneBuildIndex)) scenes.SetActiveScene(lobby);
  co_await tl::WaitForSecondsRealtime{waitTillScreenChange};
  // The run's screens must stop answering Find after the unload; the next game scene registers its
  // own under these names.
  for (ScreenName name : {ScreenName::InGameUIScreen, ScreenName::PauseScreen, ScreenName::ResultScreen}) {
    screensInScene.erase(name);
  }
  // Unlocked before the event, so listeners already find the lobby usable.
  SetLobbyInteractable(true);
  if (raiseEventOnComplete) onGameSceneToggle_.Raise(value);
}

void ScreensManager::ExitGamePlay(ScreenLoadEnum value) {
  // The overlay is not on the stack, so closing the stack leaves it up to cover the scene swap;
  // while it is open the back key is ignored too.
  ShowLoading(false, "");
  // None matches no open screen, so the whole stack is closed.
  CloseScreensTill(ScreenName::None, true);
  StartRoutine(UnloadGameScene(true, value));
}

void ScreensManager::RestartGamePlay() {
  ShowLoading(false, "");
  CloseScreensTill(ScreenName::None, true);
  StartRoutine(ReloadGameScene());
}

// Both inner routines run with their events off, so listeners hear Restart and then Game, with no
// MainMenu between. At default waits this takes at least 1.2 + 2.7 = 3.9 s of real time plus the
// unload and the load.
tl::Routine ScreensManager::ReloadGameScene() {
  onGameSceneToggle_.Raise(ScreenLoadEnum::Restart);
  // Gives the listeners of Restart a frame while the old game scene is still loaded.
  co_await tl::NextFrame{};
  co_await UnloadGameScene(false, ScreenLoadEnum::MainMenu);
  co_await tl::NextFrame{};
  co_await LoadGameScene(false);
  co_await tl::NextFrame{};
  onGameSceneToggle_.Raise(ScreenLoadEnum::Game);
}

void ScreensManager::ShowPopup(const std::string& msg, const std::string& title, const std::string& yesText,
                               const std::string& noText, bool showCloseButton, std::function<void()> yes,
                               std::function<void()> no, std::function<void()> close, bool canTakeDeviceBack) {
  PopupManager* popup = PopupManager::instance;
  // Without a panel none of the three callbacks runs, so a caller waiting for an answer gets none.
  if (!popup) {
    tl::Log::Error("No popup panel for \"", title, "\": ", msg);
    return;
  }
  popup->ShowPopup(msg, title, yesText, noText, showCloseButton, std::move(yes), std::move(no), std::move(close),
                   canTakeDeviceBack);
}

void ScreensManager::UpdateTimerMessage_Maintenance(bool inDays, int time) {
  if (PopupManager* popup = PopupManager::instance) popup->UpdateTimerMessage_Maintenance(inDays, time);
}

void ScreensManager::RelaunchAPI(bool clearData) {
  if (relaunchSession) {
    relaunchSession(clearData);
  } else {
    ContinueRelaunchAPI(clearData);
  }
}

void ScreensManager::RelaunchAfterRefusedSession() {
  // Dropped before the restart, so the new start cannot pick up the refused session.
  ClearSession();
  RelaunchAPI(false);
}

void ScreensManager::QuitApplication() {
  if (GameManager* hub = GameManager::instance) hub->QuitApplication();
}
