/*
 * Checks the screen navigator by recording the calls it makes on fake screens and comparing them,
 * its stack and its current and previous screens with expected text. A table plays short scripts
 * of navigation steps, including requests made while a screen is still closing. Single tests then
 * cover registration, the loading overlays, deep links and the fade of animated screens. The last
 * fixture adds a second scene and follows loading, restarting and leaving it through the event the
 * navigator raises. Screens have to be added before the navigator starts, because that is when it
 * registers them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/platform/recording_log_sink.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/frame/game_manager.hpp"
#include "game/screens/cross_fade_loading.hpp"
#include "game/screens/screen_base_anim.hpp"
#include "game/screens/click_sound.hpp"
#include "game/screens/screens_manager.hpp"
#include "tests/game/screens/screens_test_support.hpp"

namespace {

using screens_testing::FakeScreen;
using screens_testing::Join;
using screens_testing::Letter;

// This inverts Letter by trying each enum value from zero up to RateUsNowScreen, and the first
// match wins. A screen placed after that value would not be found, and an unmatched character
// gives None.
ScreenName FromLetter(char c) {
  for (int i = 0; i <= static_cast<int>(ScreenName::RateUsNowScreen); ++i) {
    const auto name = static_cast<ScreenName>(i);
    if (Letter(name) == c) return name;
  }
  return ScreenName::None;
}

// One row of the table. A log entry is the screen's letter, the call and, in brackets, the other
// screen or text passed: "P.init M.next(P) M.hide P.show" means that P is prepared, M learns that
// P comes next, M closes and only then P appears. The stack is written from bottom to top, and '-'
// stands for no screen.
struct NavCase {
  const char* name;
  std::vector<std::string> steps;  // "|" starts the recorded part
  const char* log;                 // the calls after "|", in order
  const char* stack;
  char current;
  char previous;
};

// M: main menu; P: a full screen; S: a full screen that gives way to popups; T: a popup; R: a popup
// that gives way to popups; C: the reward overlay. P, S and T close in 3 frames, R in 2.
const NavCase kCases[] = {
    {"show", {"|", "show M"}, "M.init M.show", "M", 'M', '-'},
    {"full screen replaces the current one, which stays on the stack",
     {"show M", "|", "show P", "tick"}, "P.init M.next(P) M.hide P.show", "M P", 'P', 'M'},
    {"back from a full screen", {"show M", "show P", "tick", "|", "back", "tick"},
     "M.init P.next(M) P.hide M.again(P)", "M", 'M', 'P'},
    {"popup over a screen that stays visible", {"show M", "|", "show T"}, "T.init M.bg(T) T.show", "M T", 'T', 'M'},
    {"back from a popup", {"show M", "show T", "|", "back", "tick"}, "M.init T.next(M) T.hide M.again(T)", "M", 'M',
     'T'},
    {"closing the reward overlay leaves the screen below as it is", {"show M", "show C", "|", "back"},
     "M.init C.next(M) C.hide", "M", 'M', 'C'},
    {"a popup over a screen that gives way hides it",
     {"show S", "|", "show T", "tick"}, "T.init S.next(T) S.hide T.show", "S T", 'T', 'S'},
    {"a screen that gives way and is a popup leaves the stack",
     {"show M", "show R", "|", "show T", "tick"}, "T.init R.next(T) R.hide T.show", "M T", 'T', 'M'},
    {"a screen that gives way leaves the stack for a screen already open",
     {"show P", "show S", "tick", "|", "show P", "tick"}, "P.init S.next(P) S.hide P.again(P)", "P", 'P', 'P'},
    {"close till a screen shows it again", {"show M", "show P", "tick", "show T", "|", "till P"},
     "T.hide P.again(T)", "M P", 'P', 'T'},
    {"close till closes through to the screen", {"show M", "show P", "tick", "show T", "|", "till M"},
     "T.hide P.hide M.again(P)", "M", 'M', 'P'},
    {"close till always closes the top screen", {"show M", "show T", "|", "till T"}, "T.hide M.hide", "", '-', 'M'},
    {"close till None with the screen itself closes everything",
     {"show M", "show P", "tick", "show T", "|", "till+ -"}, "T.hide P.hide M.hide", "", '-', 'M'},
    {"close till a screen and the screen itself", {"show M", "show P", "tick", "show T", "|", "till+ P"},
     "T.hide P.hide", "M", 'M', 'P'},
    {"hide the top screen and show the one below again", {"show M", "show P", "tick", "|", "hide+", "tick"},
     "P.hide M.again(P) action", "M", 'M', 'P'},
    {"hide the top screen only", {"show M", "show P", "tick", "|", "hide", "tick"}, "P.hide action", "M", 'M', 'P'},
    {"hide the top screen of an empty stack does nothing", {"|", "hide+", "tick"}, "", "", '-', '-'},
    {"the back key goes to the current screen", {"show M", "show P", "tick", "|", "key", "tick"},
     "click M.init P.next(M) P.hide M.again(P)", "M", 'M', 'P'},
    {"the back key while a loading overlay is up does nothing",
     {"show M", "show P", "tick", "loading", "|", "key", "tick"}, "", "M P", 'P', 'M'},
    {"the back key after the overlay is gone works again",
     {"show M", "show P", "tick", "loading", "unloading", "|", "key", "tick"},
     "click M.init P.next(M) P.hide M.again(P)", "M", 'M', 'P'},
    {"the back key with no screen does nothing", {"|", "key", "tick"}, "", "", '-', '-'},
    {"back from the first screen does nothing", {"show M", "|", "back", "tick"}, "", "M", 'M', '-'},
    {"closing the last screen leaves no screen", {"show M", "show P", "tick", "back", "tick", "|", "back", "tick"},
     "M.next(-) M.hide", "", '-', 'M'},
    {"an unknown screen changes nothing", {"show M", "|", "show I"}, "L.msg() L.show L.hide", "M", 'M', '-'},
    {"the loading screens are not navigated to", {"show M", "|", "show L", "show m"}, "", "M", 'M', '-'},
    // What the navigator fixes over the first design.
    {"back calls OnInitiateShow on the screen it uncovers",
     {"show M", "show P", "tick", "show T", "back", "tick", "|", "back", "tick"},
     "M.init P.next(M) P.hide M.again(P)", "M", 'M', 'P'},
    {"a screen already open moves to the top, so back closes it",
     {"show M", "show P", "tick", "show M", "tick", "|", "back", "tick"}, "P.init M.next(P) M.hide P.again(M)", "P",
     'P', 'M'},
    {"showing the current screen again gives ShowAgain", {"show M", "show P", "tick", "|", "show P"}, "P.again(M)",
     "M P", 'P', 'M'},
    {"navigation during a running Hide waits for it", {"show M", "show P", "tick", "|", "back", "show S", "tick"},
     "M.init P.next(M) P.hide M.again(P) S.init M.next(S) M.hide S.show", "M S", 'S', 'M'},
    {"back twice during a running Hide closes two screens",
     {"show M", "show P", "tick", "show S", "tick", "|", "back", "back", "tick"},
     "P.init S.next(P) S.hide P.again(S) M.init P.next(M) P.hide M.again(P)", "M", 'M', 'P'},
};

class NavigationTable : public screens_testing::NavigatorFixture, public ::testing::WithParamInterface<NavCase> {};

// Navigation asked for during a running close is queued, not dropped. With M, P and S on the
// stack, "back, back, tick" first closes S and shows P again, then closes P and shows M again, so
// the log holds both sequences one after the other and only M is left.
TEST_P(NavigationTable, LeavesTheStackAndCallsAsExpected) {
  const NavCase& c = GetParam();
  AddScreen(ScreenName::MainMenu);
  // After the name come whether the screen is a popup, whether it gives way to popups, and how
  // many frames its closing takes. The slow closings are what let the table catch the navigator in
  // the middle of a hide.
  AddScreen(ScreenName::ProfileScreen, false, false, 3);
  AddScreen(ScreenName::ShopScreen, false, true, 3);
  AddScreen(ScreenName::SettingScreen, true, false, 3);
  AddScreen(ScreenName::RankingScreen, true, true, 2);
  AddScreen(ScreenName::CoinAnimationScreen, true);
  AddScreen(ScreenName::LoadingScreen);
  AddScreen(ScreenName::MiniLoadingScreen);
  // The hook is static and captures this fixture, so it is cleared again after the steps. Its
  // entry in the log shows that the back key clicks only when it has something to act on.
  ClickSound::play = [this] { log.push_back("click"); };
  Start();
  navigator->HideLoading();  // the navigator opens the full overlay when it is created

  for (const std::string& step : c.steps) {
    // "show M" yields "M". A word without a space, such as "back", yields the whole word, since
    // npos + 1 wraps to 0; the target derived from it is not used by the branches for those steps.
    const std::string arg = step.size() > 2 ? step.substr(step.find(' ') + 1) : "";
    const ScreenName target = arg.empty() ? ScreenName::None : FromLetter(arg[0]);
    if (step == "|") {
      // Calls made while the row sets up its stack are dropped, so the expected log covers only
      // the steps after the bar.
      log.clear();
    } else if (step.rfind("show ", 0) == 0) {
      navigator->ShowScreen(target);
    } else if (step == "back") {
      navigator->ShowPreviousScreen();
    } else if (step == "key") {
      // Unlike "back", this goes through the key handling, which ignores the press while a loading
      // overlay is open.
      PressBack();
    } else if (step.rfind("till+ ", 0) == 0) {
      // The flag closes the target too. On the stack M P T, "till+ P" leaves M, while "till P"
      // leaves M P and shows P again.
      navigator->CloseScreensTill(target, true);
    } else if (step.rfind("till ", 0) == 0) {
      navigator->CloseScreensTill(target, false);
    } else if (step == "hide" || step == "hide+") {
      // The action is registered before the hide starts, so it is there when the hide ends. It
      // comes last in the log, after any screen below has been shown again, and on an empty stack
      // it does not run.
      navigator->RegisterHideAnimCompleteEvent([this] { log.push_back("action"); });
      navigator->HideTopScreen(step == "hide+");
    } else if (step == "loading") {
      navigator->ShowLoading(false, "");
    } else if (step == "unloading") {
      navigator->HideLoading();
    } else if (step == "tick") {
      // Ten frames outlast two closings of three frames in a row, so queued navigation also
      // finishes within one tick step.
      Frames(10);
    } else {
      FAIL() << "unknown step " << step;
    }
  }
  ClickSound::play = nullptr;

  EXPECT_EQ(Join(log), c.log);
  EXPECT_EQ(Stack(), c.stack);
  EXPECT_EQ(Letter(navigator->currentScreen()), c.current);
  EXPECT_EQ(Letter(navigator->GetPreviousScreen()), c.previous);
  EXPECT_FALSE(navigator->IsHideRunning());
  // Only screens on the stack are marked open.
  for (auto& [name, screen] : navigator->screensInScene) {
    // The loading overlays are left out because they open without ever entering the stack.
    if (name == ScreenName::LoadingScreen || name == ScreenName::MiniLoadingScreen) continue;
    if (screen->isActive) {
      EXPECT_NE(Stack().find(Letter(name)), std::string::npos) << ToString(name);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, NavigationTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NavCase>& info) {
                           std::string n;
                           // Each character that is not a letter or digit becomes an underscore,
                           // so the comma and space in "the current one, which" turn into two of
                           // them.
                           for (const char* p = info.param.name; *p; ++p) n += std::isalnum(*p) ? *p : '_';
                           return n;
                         });

using Navigator = screens_testing::NavigatorFixture;

TEST_F(Navigator, ScreensRegisterWhenCreatedAndTheFullOverlayOpens) {
  FakeScreen* menu = AddScreen(ScreenName::MainMenu);
  FakeScreen* loading = AddScreen(ScreenName::LoadingScreen);
  Start();
  EXPECT_EQ(navigator->CheckAndGetScreen(ScreenName::MainMenu), menu);
  EXPECT_EQ(navigator->GetScreen<FakeScreen>(ScreenName::LoadingScreen), loading);
  EXPECT_EQ(navigator->CheckAndGetScreen(ScreenName::ShopScreen), nullptr);
  // Starting hides the ordinary screens and leaves only the full loading overlay active, which is
  // the state the other tests close with HideLoading.
  EXPECT_FALSE(menu->gameObject()->activeSelf());
  EXPECT_TRUE(loading->gameObject()->activeSelf());
  EXPECT_TRUE(navigator->isLoadingOpened());
  EXPECT_EQ(navigator->GetMiniOrFullLoadingShowing(), 2);
  EXPECT_EQ(Join(log), "L.msg() L.show");
}

// Two screens carry the same name and the first one keeps it. Destroying the second must not
// remove the entry of the first, and destroying the holder must remove the entry itself and not
// leave a null behind.
TEST_F(Navigator, ADestroyedScreenLeavesTheRegistryOnlyWhileItHoldsTheName) {
  FakeScreen* first = AddScreen(ScreenName::ShopScreen);
  FakeScreen* copy = AddScreen(ScreenName::ShopScreen);
  Start();
  ASSERT_EQ(navigator->CheckAndGetScreen(ScreenName::ShopScreen), first);

  tl::Destroy(copy->gameObject());
  // A frame is run so that the destruction has taken effect before the registry is checked.
  Frames(1);
  EXPECT_EQ(navigator->CheckAndGetScreen(ScreenName::ShopScreen), first);

  tl::Destroy(first->gameObject());
  Frames(1);
  EXPECT_EQ(navigator->screensInScene.count(ScreenName::ShopScreen), 0u);
}

TEST_F(Navigator, AScreenDestroyedWhileClosingDoesNotBlockNavigation) {
  AddScreen(ScreenName::MainMenu);
  // The closing would take 100 frames and only three are run after the destruction, so the hide
  // can end here only because its screen is gone.
  FakeScreen* profile = AddScreen(ScreenName::ProfileScreen, false, false, 100);
  Start();
  navigator->ShowScreen(ScreenName::MainMenu);
  navigator->ShowScreen(ScreenName::ProfileScreen);
  navigator->ShowPreviousScreen();
  ASSERT_TRUE(navigator->IsHideRunning());
  tl::Destroy(profile->gameObject());
  Frames(3);
  EXPECT_FALSE(navigator->IsHideRunning());
  // The interrupted step back is still completed, so the main menu is current and navigation can
  // go on.
  EXPECT_EQ(navigator->currentScreen(), ScreenName::MainMenu);
}

TEST_F(Navigator, LoadingOverlaysOpenOnceAndAreNeverCurrent) {
  AddScreen(ScreenName::MainMenu);
  AddScreen(ScreenName::LoadingScreen);
  AddScreen(ScreenName::MiniLoadingScreen);
  Start();
  navigator->HideLoading();
  navigator->ShowScreen(ScreenName::MainMenu);
  log.clear();

  navigator->HideLoading();  // nothing open
  navigator->ShowLoading(true, "ignored");
  navigator->ShowLoading(true, "ignored");
  EXPECT_EQ(navigator->GetMiniOrFullLoadingShowing(), 1);
  navigator->ShowLoading(false, "SAVING");
  EXPECT_EQ(navigator->GetMiniOrFullLoadingShowing(), 1);  // the mini overlay counts first
  navigator->HideLoading();
  EXPECT_EQ(navigator->GetMiniOrFullLoadingShowing(), 0);
  EXPECT_FALSE(navigator->isLoadingOpened());
  // The log shows the rules together: a second request for an open overlay does nothing, the mini
  // overlay receives no text, and a single HideLoading closes both, the mini one first. The call
  // made with nothing open left no trace.
  EXPECT_EQ(Join(log), "m.show L.msg(SAVING) L.show m.hide L.hide");
  EXPECT_EQ(navigator->currentScreen(), ScreenName::MainMenu);
  EXPECT_EQ(Stack(), "M");
}

TEST_F(Navigator, CheckAndLoadScreenFlashesTheOverlayOnlyForAnUnknownScreen) {
  AddScreen(ScreenName::MainMenu);
  AddScreen(ScreenName::LoadingScreen);
  Start();
  navigator->HideLoading();
  log.clear();
  int loaded = 0;
  // The callback runs for a known screen too, just without the overlay, which is why the count
  // ends at two.
  navigator->CheckAndLoadScreen(ScreenName::MainMenu, [&] { ++loaded; });
  EXPECT_EQ(Join(log), "");
  navigator->CheckAndLoadScreen(ScreenName::ShopScreen, [&] { ++loaded; });
  // The overlay opens and closes within the one call, as no frame is run between the call and this
  // check.
  EXPECT_EQ(Join(log), "L.msg() L.show L.hide");
  EXPECT_EQ(loaded, 2);
}

TEST_F(Navigator, DeepLinkWhileRunningClosesBackToTheMainMenuFirst) {
  AddScreen(ScreenName::MainMenu);
  AddScreen(ScreenName::ProfileScreen);
  AddScreen(ScreenName::ShopScreen);
  AddScreen(ScreenName::RankingScreen, true);
  Start();
  navigator->ShowScreen(ScreenName::MainMenu);
  navigator->ShowScreen(ScreenName::ProfileScreen);
  int rankingOpened = 0;
  navigator->openRankingFromMenu = [&] { ++rankingOpened; };
  // The pending link is set by hand so that the test can see it being cleared once the link has
  // been followed.
  ScreensManager::deepLinkScreen = ScreenName::ShopScreen;

  navigator->DeepLinkWhenAppIsOpen(ScreenName::ShopScreen);
  // The profile screen was above the main menu and has been closed before the shop opened, so
  // going back from the shop leads to the menu.
  EXPECT_EQ(Stack(), "M S");
  EXPECT_EQ(ScreensManager::deepLinkScreen, ScreenName::None);

  // Ranking is opened through the menu's hook and not by the navigator, so the stack ends at the
  // main menu even though a ranking screen is registered.
  navigator->DeepLinkWhenAppIsOpen(ScreenName::RankingScreen);
  EXPECT_EQ(rankingOpened, 1);
  EXPECT_EQ(Stack(), "M");
}

// The real animated screen class is used here in place of the fakes, so the fade and the event
// come from its own code.
TEST_F(Navigator, AnAnimatedScreenFadesInAndHidesThe3DContentWhileOpen) {
  tl::GameObject* fadeObject = tl::CreateGameObject("Fade", managerObject->transform());
  fadeObject->ReplaceTransform(std::make_unique<tl::RectTransform>());
  auto* fadeImage = fadeObject->AddComponent<tl::UiImage>();
  auto* fade = fadeObject->AddComponent<CrossFadeLoading>();
  fade->fadeInOutImage = fadeImage;
  // The fade object starts inactive, so finding it active later proves that showing a screen
  // switched it on.
  fadeObject->SetActive(false);
  navigator->crossFadeLoader = fade;
  auto addAnimated = [this](ScreenName name, bool show3D) {
    tl::GameObject* go = tl::CreateGameObject(std::string(ToString(name)), holder->transform());
    auto* screen = go->AddComponent<Screen_Base_Anim>();
    screen->_screenName = name;
    screen->show3DObjects = show3D;
  };
  addAnimated(ScreenName::ProfileScreen, false);
  addAnimated(ScreenName::ShopScreen, true);
  Start();
  std::vector<bool> shown3D;
  auto listening = GameManager::Toggel3DObjectsEvent.Subscribe([&](bool show) { shown3D.push_back(show); });

  navigator->ShowScreen(ScreenName::ProfileScreen);
  EXPECT_TRUE(fadeObject->activeSelf());
  // The image is opaque at once, before any frame has run, and then fades to clear over the
  // following frames, after which its object is switched off.
  EXPECT_FLOAT_EQ(fadeImage->color.a, 1.f);
  Frames(70);
  EXPECT_FALSE(fadeObject->activeSelf());
  EXPECT_FLOAT_EQ(fadeImage->color.a, 0.f);

  navigator->ShowScreen(ScreenName::ShopScreen);  // keeps the 3D content
  navigator->ShowPreviousScreen();
  // The profile screen turns the 3D content off, the shop turns it on, and going back turns it off
  // again, because a screen shown again repeats its own setting.
  EXPECT_EQ(shown3D, (std::vector<bool>{false, true, false}));
}

// The game scene: one screen of its own, rebuilt each time the scene loads.
class GameSceneNavigator : public screens_testing::NavigatorFixture {
 protected:
  GameSceneNavigator() {
    engine.scenes().RegisterScene("game", 1, [](tl::Scene&) {
      tl::GameObject* go = tl::CreateGameObject("InGameUI");
      // The object stays inactive until the screen's name is set, so the component does not wake
      // and register under a default name.
      go->SetActive(false);
      auto* hud = go->AddComponent<FakeScreen>();
      hud->_screenName = ScreenName::InGameUIScreen;
      go->SetActive(true);
    });
    group = managerObject->AddComponent<tl::CanvasGroup>();
    // The tests watch this group to see when the main menu takes input: it is locked when the game
    // scene starts loading and released on the return to the lobby.
    navigator->mainMenuCGrp = group;
    AddScreen(ScreenName::MainMenu);
    AddScreen(ScreenName::LoadingScreen);
    Start();
    navigator->HideLoading();
    subscription = navigator->OnGameSceneToggleEvent().Subscribe([this](ScreenLoadEnum value) {
      events.push_back(static_cast<int>(value));
      // What the run hub does with the event.
      if (value == ScreenLoadEnum::Game || value == ScreenLoadEnum::Restart) {
        navigator->ShowScreen(ScreenName::InGameUIScreen);
      }
      // A restart keeps the overlay up because a Game event follows it, and that second event
      // closes it.
      if (value != ScreenLoadEnum::Restart) navigator->HideLoading();
    });
  }

  // Loading spreads over an unknown number of frames, so this polls for at most 600 and returns
  // false if the events have not come by then; callers assert on the result before they index into
  // the list.
  bool RunUntilEvents(std::size_t count) {
    for (int i = 0; i < 600 && events.size() < count; ++i) Frames(1);
    return events.size() >= count;
  }

  tl::CanvasGroup* group = nullptr;
  std::vector<int> events;
  tl::Subscription subscription;
};

TEST_F(GameSceneNavigator, LoadGameSceneFinishesAtTimeScaleZero) {
  // Scaled time stands still at zero, so a load routine that waited on it would never finish.
  tl::Time::SetTimeScale(0.f);
  navigator->StartRoutine(navigator->LoadGameScene(true));
  // No frame has run yet: the routine executes up to its first wait as soon as it is started, so
  // the menu is locked immediately.
  EXPECT_FALSE(group->interactable);
  ASSERT_TRUE(RunUntilEvents(1));
  // The time scale is global, so it is set back for whatever runs next.
  tl::Time::SetTimeScale(1.f);
  EXPECT_EQ(events, (std::vector<int>{static_cast<int>(ScreenLoadEnum::Game)}));
  EXPECT_EQ(engine.scenes().GetActiveScene()->buildIndex(), 1);
  EXPECT_EQ(navigator->currentScreen(), ScreenName::InGameUIScreen);
}

TEST_F(GameSceneNavigator, RestartGivesTheNewHudShowAgain) {
  navigator->StartRoutine(navigator->LoadGameScene(true));
  ASSERT_TRUE(RunUntilEvents(1));
  auto* oldHud = navigator->GetScreen<FakeScreen>(ScreenName::InGameUIScreen);
  log.clear();

  navigator->RestartGamePlay();
  EXPECT_TRUE(navigator->isLoadingOpened());
  // The count includes the Game event of the first load, so the restart itself accounts for the
  // second and third.
  ASSERT_TRUE(RunUntilEvents(3));
  EXPECT_EQ(events[1], static_cast<int>(ScreenLoadEnum::Restart));
  EXPECT_EQ(events[2], static_cast<int>(ScreenLoadEnum::Game));
  auto* newHud = navigator->GetScreen<FakeScreen>(ScreenName::InGameUIScreen);
  ASSERT_NE(newHud, nullptr);
  // The old screen went away with its scene, so its pointer is only compared here and must not be
  // followed.
  EXPECT_NE(newHud, oldHud);
  EXPECT_TRUE(newHud->gameObject()->activeSelf());
  EXPECT_EQ(Stack(), "I");
  // The old HUD closes and the rebuilt one is shown by the Restart event. The Game event then asks
  // for the same screen, which is already current and so gets a show-again, with no previous
  // screen to name. The overlay spans the whole sequence.
  EXPECT_EQ(Join(log), "L.msg() L.show I.hide I.init I.show I.again(-) L.hide");
  EXPECT_FALSE(navigator->isLoadingOpened());
}

TEST_F(GameSceneNavigator, ExitLeavesNoScreenUntilTheEventShowsOne) {
  navigator->StartRoutine(navigator->LoadGameScene(true));
  ASSERT_TRUE(RunUntilEvents(1));
  EXPECT_FALSE(group->interactable);

  navigator->ExitGamePlay(ScreenLoadEnum::ProfileScreen);
  // The stack empties at once, before the scene has been unloaded, so the navigator has no current
  // screen during the way back.
  EXPECT_EQ(Stack(), "");
  EXPECT_EQ(navigator->currentScreen(), ScreenName::None);
  ASSERT_TRUE(RunUntilEvents(2));
  // The requested destination only travels in the event. This fixture's handler opens no screen
  // for it, so the navigator leaves that to the subscriber.
  EXPECT_EQ(events[1], static_cast<int>(ScreenLoadEnum::ProfileScreen));
  // The HUD belonged to the game scene and left the registry when that scene was unloaded.
  EXPECT_EQ(navigator->CheckAndGetScreen(ScreenName::InGameUIScreen), nullptr);
  EXPECT_EQ(engine.scenes().GetActiveScene()->buildIndex(), 0);
  EXPECT_TRUE(group->interactable);
}

TEST_F(GameSceneNavigator, AGameSceneWithoutItsRunScreenGivesTheLobbyBack) {
  // Registering the same name and index again replaces the builder, so the scene now loads without
  // a HUD.
  engine.scenes().RegisterScene("game", 1, [](tl::Scene&) {});
  navigator->ShowScreen(ScreenName::MainMenu);
  navigator->StartRoutine(navigator->LoadGameScene(true));
  ASSERT_TRUE(RunUntilEvents(1));
  // The handler does ask for the HUD on a Game event, but the navigator reports MainMenu instead,
  // unloads the scene and unlocks the menu, so the player is not left in a run without a screen.
  EXPECT_EQ(events, (std::vector<int>{static_cast<int>(ScreenLoadEnum::MainMenu)}));
  EXPECT_EQ(engine.scenes().GetSceneByBuildIndex(1), nullptr);
  EXPECT_EQ(engine.scenes().GetActiveScene()->buildIndex(), 0);
  EXPECT_TRUE(group->interactable);
  EXPECT_EQ(navigator->currentScreen(), ScreenName::MainMenu);
}

TEST_F(GameSceneNavigator, AnUnregisteredScreenIsLoggedAndTheShownOneStays) {
  // The sink is created before the navigation so that it is listening when the warning is written.
  tl::RecordingLogSink sink;
  navigator->ShowScreen(ScreenName::MainMenu);
  navigator->ShowScreen(ScreenName::ProfileScreen);
  Frames(2);
  EXPECT_EQ(navigator->currentScreen(), ScreenName::MainMenu);
  // The overlay that opens briefly for an unknown screen must be closed again, or it would go on
  // blocking the back key.
  EXPECT_FALSE(navigator->isLoadingOpened());
  EXPECT_TRUE(sink.Contains("Screen ProfileScreen is not registered", tl::LogLevel::Warn));
}

}  // namespace
