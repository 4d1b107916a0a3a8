// The first-run tutorial as the shipped HUD holds it: its steps, the HUD groups it lifts above the
// dimmer and puts back, the air-stunt fallback, its end, and what a fall or the pause button does.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/clock.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/input/input.hpp"
#include "engine/net/fake_http_client.hpp"
#include "engine/net/http_system.hpp"
#include "engine/storage/player_prefs.hpp"
#include "engine/tween/tween_system.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/level/level_data_manager.hpp"
#include "game/missions/missions_tracking.hpp"
#include "game/net/network_manager.hpp"
#include "game/run_screens/in_game_ui_screen.hpp"
#include "game/run_screens/on_boarding_controller.hpp"
#include "game/screens/custom_button.hpp"
#include "game/screens/popup_manager.hpp"
#include "game/screens/screens_manager.hpp"
#include "tests/game/net/network_test_support.hpp"
#include "tests/game/run_screens/run_screens_test_support.hpp"

namespace {

using runscreens_testing::ReadDocument;

// An absent nickname becomes Nick, while an empty one stays empty. The other rows raise the first
// letter as a whole UTF-8 sequence and leave alone what has no single capital, such as ß, a digit
// or a cut sequence.
TEST(OnBoardingGreeting, TheNicknameIsGreetedWithItsFirstLetterUpperCased) {
  struct Case {
    std::optional<std::string> nickname;
    std::string name;
  };
  // The ß literals are split in two because a hex escape runs on through hex digits and would
  // swallow the a.
  for (const Case& c : {Case{"sam", "Sam"}, Case{std::nullopt, "Nick"}, Case{"", ""}, Case{"Kai", "Kai"},
                        Case{"\xC3\xA9mile", "\xC3\x89mile"},   // émile → Émile: two bytes become two bytes
                        Case{"\xD1\x8F\xD0\xBD", "\xD0\xAF\xD0\xBD"},  // Cyrillic я → Я
                        Case{"\xC3\x9F" "a", "\xC3\x9F" "a"},   // ß has no one-letter capital
                        Case{"\xC3", "\xC3"},                   // a cut sequence is left whole
                        Case{"7seas", "7seas"}}) {
    EXPECT_EQ(OnBoardingController::GreetingName(c.nickname), c.name) << (c.nickname ? *c.nickname : "(none)");
  }
  EXPECT_EQ(OnBoardingController::IntroText("sam"),
            "Hi Sam! Nice to see you.  Tap and Hold on the button to Surf up. Don't fall into the bottom of the wave");
}

/// The run's world as the tutorial reads it: the surfer's state.
class TutorialWorld : public ILevelDataView {
 public:
  PlayerState GetPlayerState() const override { return state; }
  MovmentCaseType ObstacleMovmentCase() const override { return MovmentCaseType::WAIT_FOR_INTRO; }
  // The tutorial's steps wait while this is INTRO; the tests set SURF to let them begin.
  PlayerState state = PlayerState::INTRO;
};

// Holds the real HUD and its tutorial under a canvas that StartRun activates, so a test can choose
// a first run or not before they come up. The surfer's state comes from the scripted world, while
// the movement at the end is read from a real LevelDataManager.
class OnBoardingTest : public ::testing::Test {
 protected:
  OnBoardingTest() : tweens(engine), http(engine, client) {
    tl::PlayerPrefs::DeleteAll();
    tl::Time::SetTimeScale(1.f);
    engine.SetService(&input);
    engine.scenes().RegisterScene("game", 1, [](tl::Scene&) {});
    engine.scenes().LoadScene("game");
    const runscreens_testing::Managers managers = runscreens_testing::AddManagers(netUi, session);
    hub = managers.hub;
    data = managers.data;
    server.Attach(client);
    level = tl::CreateGameObject("LevelDataManager")->AddComponent<LevelDataManager>();

    const runscreens_testing::ScreenCanvas stage = runscreens_testing::AddScreenCanvas();
    tl::GameObject* canvasObject = stage.canvas;
    tl::GameObject* holder = stage.holder;
    std::vector<std::string> errors;
    hudObject = tl::Instantiate(ReadDocument("prefabs/screens/in_game_ui.json"), holder->transform(), &errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    tl::Instantiate(ReadDocument("prefabs/ui/popup.json"), canvasObject->transform(), &errors);
    navigator = canvasObject->AddComponent<ScreensManager>();
    navigator->screensHolder = holder;
    hud = hudObject->GetComponent<InGameUIScreen>();
    tutorial = hudObject->transform()->Find("TutorialOverlay/OnBoarding")->gameObject()->GetComponent<OnBoardingController>();
    engine.Tick();  // the player data wakes and reads its (empty) files
    hub->levelDataManager.Set(&world);
    data->char_details.attr.energy = 60;
    hub->eligileSurfTime = 3600;
    // The player is copied, changed and given back through SetPlayerData; changing the copy alone
    // would not reach the greeting.
    Player_Details player = data->player_data();
    player.nickname = "sam";
    data->SetPlayerData(player);
  }
  // The engine shuts down while the systems and fakes it uses are still alive, and the static
  // tracker and time scale are put back for the next test.
  ~OnBoardingTest() override {
    MissionsTracking::SetInstance(nullptr);
    engine.Shutdown();
    tl::Time::SetTimeScale(1.f);
  }

  /// The game scene comes up for a first run (or not) and the HUD is shown.
  void StartRun(bool firstRun) {
    // The flag goes in before the canvas comes up, and the status begins at Tap, so a Release seen
    // without a test writing it was set by the game code.
    hub->isOnBoarding = firstRun;
    hub->onBoardingStatus = OnBoardStatus::Tap;
    hudObject->transform()->parent()->parent()->gameObject()->SetActive(true);
    engine.Tick();
    navigator->ShowScreen(ScreenName::InGameUIScreen);
    // The order of the groups is noted before the first panel appears; the tests compare against
    // it to see that a lifted group went back.
    for (const char* name : {"TopPanel", "InfoPanel", "StuntPanel", "SurfControl"}) places[name] = Place(name);
    Frames(2);
  }
  // Counts ticks whatever the time scale, which is the way to move on while the tutorial holds
  // time at 0; GameSeconds divides by the scale and needs it above zero.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      engine.Tick();
      input.BeginFrame();
    }
  }
  /// Frames until `s` seconds of game time have passed at the current time scale.
  void GameSeconds(float s) { Frames(static_cast<int>(s / tl::Time::timeScale() * 60.f + 0.5f)); }
  // Writes the status straight into the hub in place of the game, then ticks twice so the tutorial
  // can take it up.
  void Status(OnBoardStatus status) {
    hub->onBoardingStatus = status;
    Frames(2);
  }
  int Place(const char* name) const { return hudObject->transform()->Find(name)->GetSiblingIndex(); }
  // Being the last child puts a group after TutorialOverlay, and so above the dimmer.
  bool Lifted(const char* name) const { return Place(name) == hudObject->transform()->childCount() - 1; }
  /// The shown panel's name ("" when none), checking the dimmer goes with it.
  std::string ShownPanel() const {
    std::string shown;
    for (const auto& panel : tutorial->onBoardingScreens) {
      // Two panels shown together would join as A+B, which matches no expected name, so the check
      // also catches an overlap.
      if (panel->activeSelf()) shown += (shown.empty() ? "" : "+") + panel->name();
    }
    EXPECT_EQ(tutorial->blockerBg->activeSelf(), !shown.empty()) << shown;
    return shown;
  }
  std::string Message() const { return tutorial->commonInfoTxt->text; }
  void Next(const tl::Ref<CustomButton>& button) {
    button->onClick.Raise();
    Frames(1);
  }

  /// Plays from the start of the run to the in-wave message.
  void PlayToInWave() {
    // The order follows the steps: tap and release get past the intro, 2.6 s bring the profile
    // panel, the two next buttons clear the profile and info panels, a tap restores normal speed,
    // and the stunt statuses lead to the message 1.1 s after the last tap.
    StartRun(true);
    world.state = PlayerState::SURF;
    GameSeconds(0.3f);
    Status(OnBoardStatus::Tap);
    Status(OnBoardStatus::Release);
    GameSeconds(2.6f);
    Next(tutorial->profileNextBtn);
    Next(tutorial->infoNextBtn);
    Status(OnBoardStatus::Tap);
    Status(OnBoardStatus::StuntLoaded);
    Status(OnBoardStatus::StuntInfo);
    Status(OnBoardStatus::Tap);
    GameSeconds(1.1f);
  }

  tl::Engine engine;
  tl::TweenSystem tweens;
  tl::FakeHttpClient client;
  tl::HttpSystem http;
  tl::Input input;
  nettest::RecordingNetworkUi netUi;
  nettest::FakeNetworkSession session;
  TutorialWorld world;
  runscreens_testing::ScriptedServer server;
  GameManager* hub = nullptr;
  GameDataManager* data = nullptr;
  LevelDataManager* level = nullptr;
  ScreensManager* navigator = nullptr;
  tl::GameObject* hudObject = nullptr;
  InGameUIScreen* hud = nullptr;
  OnBoardingController* tutorial = nullptr;
  std::map<std::string, int> places;
};

// StartRun leaves the status at Tap, so Release here shows that the controller ran and did just
// that: no panel, full speed and a usable pause button.
TEST_F(OnBoardingTest, WithoutAFirstRunItOnlySetsRelease) {
  StartRun(false);
  world.state = PlayerState::SURF;
  GameSeconds(3.f);
  EXPECT_EQ(hub->onBoardingStatus, OnBoardStatus::Release);
  EXPECT_FALSE(tutorial->IsGuidingRun());
  EXPECT_EQ(ShownPanel(), "");
  EXPECT_TRUE(tutorial->pauseBtn->GetIsInteractable());
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), 1.f);
}

TEST_F(OnBoardingTest, EachPanelLiftsTheGroupItExplainsAndPutsItBack) {
  StartRun(true);
  EXPECT_TRUE(tutorial->IsGuidingRun());
  EXPECT_FALSE(tutorial->pauseBtn->GetIsInteractable());
  // The surfer is still in INTRO, so no panel may come however much time passes.
  GameSeconds(1.f);
  EXPECT_EQ(ShownPanel(), "");  // the intro tow comes first

  world.state = PlayerState::SURF;
  GameSeconds(0.3f);
  EXPECT_EQ(ShownPanel(), "IntroPanel");
  EXPECT_EQ(tutorial->introTxt->text, OnBoardingController::IntroText("sam"));
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), OnBoardingController::kIntroFrozen);
  EXPECT_TRUE(Lifted("SurfControl"));

  Status(OnBoardStatus::Tap);
  EXPECT_EQ(ShownPanel(), "");
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), 1.f);
  Status(OnBoardStatus::Release);
  // The profile panel is due 2.5 s after the release: nothing at about 2.4 s, shown 0.2 s later.
  GameSeconds(2.4f);
  EXPECT_EQ(ShownPanel(), "");
  GameSeconds(0.2f);
  EXPECT_EQ(ShownPanel(), "ProfilePanel");
  EXPECT_TRUE(Lifted("TopPanel"));
  EXPECT_LT(Place("SurfControl"), Place("TutorialOverlay"));  // back under the dimmer
  // Time stands still under this panel, so the next button is what moves the tutorial on.
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), 0.f);

  Next(tutorial->profileNextBtn);
  EXPECT_EQ(ShownPanel(), "InfoPanel");
  EXPECT_EQ(Place("TopPanel"), places["TopPanel"]);
  EXPECT_TRUE(Lifted("InfoPanel"));

  Next(tutorial->infoNextBtn);
  EXPECT_EQ(ShownPanel(), "");
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), OnBoardingController::kSlowed);
  Status(OnBoardStatus::Tap);
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), 1.f);
  Status(OnBoardStatus::StuntLoaded);
  EXPECT_EQ(ShownPanel(), "StuntPanel");
  EXPECT_TRUE(Lifted("StuntPanel"));
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), 0.f);

  Status(OnBoardStatus::StuntInfo);
  EXPECT_EQ(ShownPanel(), "");
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), OnBoardingController::kSlowed);
  // The four noted groups are all checked, so one left above the dimmer or put back in the wrong
  // place fails by name.
  for (const auto& [name, index] : places) EXPECT_EQ(Place(name.c_str()), index) << name;
}

// Takes the less lucky branch twice in one run: the in-wave trick fails, and the air stunt is not
// tried at all. Both must still lead on to the closing message and the restart of the counters.
TEST_F(OnBoardingTest, AFailedTrickAndNoAirStuntStillLeadToTheEndWhichRestartsTheRun) {
  PlayToInWave();
  EXPECT_EQ(ShownPanel(), "MessagePanel");
  EXPECT_EQ(Message(), OnBoardingController::kInWaveText);
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), OnBoardingController::kMessageFrozen);

  Status(OnBoardStatus::InWaveFailed);
  EXPECT_EQ(Message(), "Nice try! You need some practice.");
  // The 2.5 s pass once the player has pressed next and holds the control again.
  Next(tutorial->commonNextBtn);
  EXPECT_EQ(ShownPanel(), "");
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), OnBoardingController::kSlowed);
  Status(OnBoardStatus::Tap);
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), 1.f);
  GameSeconds(2.6f);
  EXPECT_EQ(Message(), "Surf from bottom to top to perform Aerial tricks.");

  // The fallback counts game time only: frozen under the message, it has not begun.
  Frames(600);
  EXPECT_FLOAT_EQ(tutorial->airStuntDelayTimer, 0.f);
  Next(tutorial->commonNextBtn);
  Status(OnBoardStatus::Release);  // the player does not climb
  Status(OnBoardStatus::Tap);
  // The fallback ends the air-stunt wait at 10 s of game time; 9.8 s and a further 0.3 s stand on
  // either side of it.
  GameSeconds(9.8f);
  EXPECT_NE(hub->onBoardingStatus, OnBoardStatus::AirStunt);
  GameSeconds(0.3f);
  EXPECT_FALSE(tutorial->delayForAirStunt);  // the step is over
  GameSeconds(2.1f);
  EXPECT_EQ(Message(), "Well done! You are good to explore the Surfing Adventure.");
  EXPECT_EQ(hub->onBoardingStatus, OnBoardStatus::Completed);

  // These differ from their starting values, so that the later reset can be seen.
  hub->inGameRideDistance = 120.f;
  hub->inGameRideTime = 30.f;
  hub->SetInGameScore(900.f);
  hub->SetInGameScoreMultiplier(3);
  hub->InGameXPGained = 12;
  Next(tutorial->commonNextBtn);
  // The tap after the last message ends the tutorial at once, while the counters wait another 5 s.
  Status(OnBoardStatus::Tap);
  EXPECT_FALSE(hub->isOnBoarding);
  EXPECT_EQ(hub->onBoarding, "Y");
  EXPECT_TRUE(tutorial->pauseBtn->GetIsInteractable());
  EXPECT_FLOAT_EQ(hub->InGameScore(), 900.f);  // the counters restart only 5 s later
  GameSeconds(5.1f);
  EXPECT_FLOAT_EQ(hub->inGameRideDistance, 0.f);
  EXPECT_FLOAT_EQ(hub->inGameRideTime, 0.f);
  EXPECT_FLOAT_EQ(hub->InGameScore(), 0.f);
  EXPECT_EQ(hub->InGameScoreMultiplier(), 1);
  EXPECT_EQ(hub->InGameXPGained, 0);
  // Taken from the real level, as the scripted world answers WAIT_FOR_INTRO whatever happens.
  EXPECT_EQ(level->ObstacleMovmentCase(), MovmentCaseType::MOVING);
  EXPECT_FALSE(tutorial->IsGuidingRun());
  EXPECT_EQ(ShownPanel(), "");
  for (const auto& [name, index] : places) EXPECT_EQ(Place(name.c_str()), index) << name;
}

// Shares the path up to the in-wave message with the failed trick and differs in the status that
// follows.
TEST_F(OnBoardingTest, APerformedTrickIsPraised) {
  PlayToInWave();
  Status(OnBoardStatus::InWaveCompleted);
  EXPECT_EQ(Message(), "Awesome!! You are a Quick learner.");
}

TEST_F(OnBoardingTest, ThePauseButtonAndTheBackKeyCannotPauseTheTutorial) {
  StartRun(true);
  world.state = PlayerState::SURF;
  GameSeconds(0.3f);
  Status(OnBoardStatus::Tap);
  // 5 s is past the minimum ride for pausing, so a short ride cannot be the reason for the
  // refusal.
  hub->inGameRideTime = 5.f;
  hud->OnPauseBtnClick();
  hud->DeviceBack();
  EXPECT_EQ(navigator->currentScreen(), ScreenName::InGameUIScreen);
  EXPECT_FALSE(hud->isGamePaused);
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), 1.f);
}

TEST_F(OnBoardingTest, AFallStopsTheStepsAndItsRetryAsksForANewRun) {
  StartRun(true);
  world.state = PlayerState::SURF;
  GameSeconds(0.3f);
  Status(OnBoardStatus::Tap);
  Status(OnBoardStatus::Release);
  // Stops inside the 2.5 s wait for the profile panel, so a step is still pending when the surfer
  // falls.
  GameSeconds(1.f);
  // State and event change together, so code that reads the state and code that hears the event
  // see the same fall.
  world.state = PlayerState::FALL;
  GameManager::OnPlayerStateEvent.Raise(PlayerState::FALL);
  Frames(2);
  EXPECT_FALSE(hud->tutorialOverlay->activeSelf());
  PopupManager* popup = PopupManager::instance;
  ASSERT_TRUE(popup->isActive());
  EXPECT_EQ(popup->titleText->text, "Game Over");

  GameSeconds(3.f);  // the profile step would have come by now
  EXPECT_EQ(ShownPanel(), "");
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), 1.f);
  for (const auto& [name, index] : places) EXPECT_EQ(Place(name.c_str()), index) << name;

  server.replies["get_surf"] = {{"status", "S"}, {"msg", "ok"}, {"response_code", 1}, {"game_token", "game-2"}};
  popup->OnClick_Yes();
  Frames(60);  // the popup closes, then its action runs
  EXPECT_EQ(std::count(server.endpoints.begin(), server.endpoints.end(), "get_surf"), 1);
  EXPECT_EQ(hub->game_token, "game-2");
  EXPECT_TRUE(hub->isOnBoarding);  // the new run is the tutorial again
}

}  // namespace
