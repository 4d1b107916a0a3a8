/*
 * Builds a running lobby around a ScreensManager and turns what the navigator does into short
 * strings that a test can compare. NavigatorFixture owns the engine, the input and the log. A test
 * adds its FakeScreens first, then calls Start, then moves time on with Frames. The screens write
 * their calls through one static pointer into the fixture's log, while Stack shows the navigator's
 * active screens in the same letters.
 */
#pragma once
// A headless lobby with a navigator and fake screens whose Hide may finish frames later.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/input/input.hpp"
#include "engine/tween/tween_system.hpp"
#include "game/screens/screens_manager.hpp"

namespace screens_testing {

/// One letter per screen, so a case reads "M P" for MainMenu under ProfileScreen.
inline char Letter(ScreenName name) {
  // Letters must stay distinct: SettingScreen takes T because ShopScreen has S, and
  // MiniLoadingScreen a small m beside MainMenu's M.
  switch (name) {
    case ScreenName::None: return '-';
    case ScreenName::MainMenu: return 'M';
    case ScreenName::ProfileScreen: return 'P';
    case ScreenName::ShopScreen: return 'S';
    case ScreenName::SettingScreen: return 'T';
    case ScreenName::RankingScreen: return 'R';
    case ScreenName::CoinAnimationScreen: return 'C';
    case ScreenName::LoadingScreen: return 'L';
    case ScreenName::MiniLoadingScreen: return 'm';
    case ScreenName::InGameUIScreen: return 'I';
    default: return '?';
  }
}

inline std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& s : items) out += (out.empty() ? "" : " ") + s;
  return out;
}

/// Records every call the navigator makes; its Hide completes `hideFrames` frames later.
class FakeScreen : public Screen_Base {
 public:
  // Borrowed from the live fixture, which sets it on construction and clears it on destruction;
  // while it is null, Rec drops the call.
  static inline std::vector<std::string>* log = nullptr;
  int hideFrames = 0;

  void OnInitiateShow() override { Rec("init"); }
  void Show() override {
    Rec("show");
    Screen_Base::Show();
  }
  // Goes straight to the base Show, so a return from the shop logs "M.again(S)" with no extra
  // "M.show".
  void ShowAgain(ScreenName prev) override {
    Rec(std::string("again(") + Letter(prev) + ")");
    Screen_Base::Show();
  }
  void Hide(std::function<void()> done) override {
    Rec("hide");
    // The delay needs a running routine, so a screen that is inactive in the hierarchy hides at
    // once whatever its hideFrames.
    if (hideFrames == 0 || !gameObject()->activeInHierarchy()) {
      Screen_Base::Hide(std::move(done));
      return;
    }
    StartRoutine(HideLater(std::move(done)));
  }
  void GoToBackground(ScreenName top) override { Rec(std::string("bg(") + Letter(top) + ")"); }
  void NextScreen(ScreenName next) override { Rec(std::string("next(") + Letter(next) + ")"); }
  void OnReceiveMessage(const ScreenMessage& params) override {
    // The pointer form of any_cast gives null for another type instead of throwing, so a
    // non-string message logs "?" just as an empty one does.
    const auto* text = params.empty() ? nullptr : std::any_cast<std::string>(&params[0]);
    Rec("msg(" + (text ? *text : std::string("?")) + ")");
  }

 private:
  void Rec(const std::string& what) {
    if (log) log->push_back(std::string(1, Letter(_screenName)) + "." + what);
  }
  // Takes done by value because the coroutine outlives the Hide call that started it.
  tl::Routine HideLater(std::function<void()> done) {
    for (int i = 0; i < hideFrames; ++i) co_await tl::NextFrame{};
    Screen_Base::Hide(std::move(done));
  }
};

class NavigatorFixture : public ::testing::Test {
 protected:
  NavigatorFixture() {
    FakeScreen::log = &log;
    engine.SetService(&input);
    engine.scenes().RegisterScene("lobby", 0, [](tl::Scene&) {});
    engine.scenes().LoadScene("lobby");
    managerObject = tl::CreateGameObject("Screens");
    // Both objects go inactive before the component is added, so the navigator does not start
    // until a test has added its screens.
    managerObject->SetActive(false);
    holder = tl::CreateGameObject("Holder", managerObject->transform());
    holder->SetActive(false);
    navigator = managerObject->AddComponent<ScreensManager>();
    navigator->screensHolder = holder;
  }
  ~NavigatorFixture() override {
    // Shut down here, while input and log still exist: as members declared after the engine, they
    // are destroyed before it.
    engine.Shutdown();
    FakeScreen::log = nullptr;
  }

  FakeScreen* AddScreen(ScreenName name, bool popup = false, bool overlap = false, int hideFrames = 0) {
    tl::GameObject* go = tl::CreateGameObject(std::string(ToString(name)), holder->transform());
    auto* screen = go->AddComponent<FakeScreen>();
    screen->_screenName = name;
    screen->showAsPopup = popup;
    screen->overLapPopup = overlap;
    screen->hideFrames = hideFrames;
    return screen;
  }
  /// Creates the navigator: the holder comes on and every screen registers.
  void Start() { managerObject->SetActive(true); }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      // Tick comes before BeginFrame, so a key pressed before this call is still there for the
      // first tick; PressBack relies on that.
      engine.Tick();
      input.BeginFrame();
    }
  }
  void PressBack() {
    input.PressBackKey();
    Frames(1);
  }

  std::string Stack() const {
    std::string out;
    for (ScreenName s : navigator->activeScreens) out += (out.empty() ? "" : " ") + std::string(1, Letter(s));
    return out;
  }

  tl::Engine engine;
  tl::Input input;
  tl::TweenSystem tweens{engine};
  std::vector<std::string> log;
  tl::GameObject* managerObject = nullptr;
  tl::GameObject* holder = nullptr;
  ScreensManager* navigator = nullptr;
};

}  // namespace screens_testing
