// The in-run HUD from its shipped document: the stamina and continue rules, the wipe-out's time-out,
// the continue paid by the server first, and the countdown, over the real navigator, popup and REST
// client.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/clock.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/input/input.hpp"
#include "engine/net/fake_http_client.hpp"
#include "engine/net/http_system.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/storage/player_prefs.hpp"
#include "engine/tween/tween_system.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/level/level_data_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/missions/missions_tracking.hpp"
#include "game/run_screens/in_game_ui_screen.hpp"
#include "game/run_screens/pause_screen.hpp"
#include "engine/ui/slider.hpp"
#include "game/screens/custom_button.hpp"
#include "game/screens/popup_manager.hpp"
#include "game/screens/screens_manager.hpp"
#include "tests/game/net/network_test_support.hpp"
#include "tests/game/run_screens/run_screens_test_support.hpp"

namespace {

using nlohmann::json;
using runscreens_testing::ReadDocument;

// An offer takes three things at once: no continue used yet, some energy left and a distance
// strictly past 500. The rows sit on the edges: 500 is refused while 500.5 passes, and a single
// point of energy is enough.
TEST(RunHudRules, TheContinueIsOfferedOncePastFiveHundredWithEnergyLeft) {
  struct Case {
    int respawns, energy;
    float distance;
    bool offer;
  };
  for (const Case& c : {Case{0, 50, 500.f, false}, Case{0, 50, 501.f, true}, Case{0, 0, 900.f, false},
                        Case{1, 50, 900.f, false}, Case{0, 1, 500.5f, true}}) {
    EXPECT_EQ(RunHudRules::OffersContinue(c.respawns, c.energy, c.distance), c.offer)
        << c.respawns << " continues, energy " << c.energy << ", distance " << c.distance;
  }
}

// The budget starts at 30 minutes and grows by six tenths of a minute per point of stamina: 50
// adds 30 and gives 60, while 7 adds 42 / 10 = 4 and gives 34. A stamina of -100 would come to -30
// and is held at 1.
TEST(RunHudRules, StaminaBudgetAndWornEnergy) {
  EXPECT_EQ(RunHudRules::EligibleMinutes(0), 30);
  EXPECT_EQ(RunHudRules::EligibleMinutes(50), 60);
  EXPECT_EQ(RunHudRules::EligibleMinutes(7), 34);      // 42 / 10 in whole numbers
  EXPECT_EQ(RunHudRules::EligibleMinutes(-100), 1);    // never zero: the energy divides by it
  EXPECT_EQ(RunHudRules::WornEnergy(1800, 0.f, 80), 80);
  // Energy falls in proportion to the time ridden. 900.4 of 1800 leaves about 39.98 of 80, so
  // cutting off the fraction of that figure would give 39 and fail.
  EXPECT_EQ(RunHudRules::WornEnergy(1800, 900.4f, 80), 40);
  EXPECT_EQ(RunHudRules::WornEnergy(1800, 5000.f, 80), 0);  // a ride past the budget does not go negative
  EXPECT_EQ(RunHudRules::WornEnergy(0, 10.f, 80), 0);
}


// Takes the real result screen's place under the navigator and counts its shows, while still
// running the base Show.
class RecordingScreen : public Screen_Base {
 public:
  void Show() override {
    shows += 1;
    Screen_Base::Show();
  }
  int shows = 0;
};

/// The run's world as the back key reads it.
class SurfingWorld : public ILevelDataView {
 public:
  PlayerState GetPlayerState() const override { return state; }
  MovmentCaseType ObstacleMovmentCase() const override { return MovmentCaseType::MOVING; }
  PlayerState state = PlayerState::SURF;
};

class GuidingTutorial : public IRunTutorial {
 public:
  bool IsGuidingRun() const override { return true; }
};

// Builds the HUD, pause screen and popup from their documents under one canvas, with a scripted
// server behind the fake HTTP client. The player's data is filled in before the canvas is switched
// on and the HUD is shown last, so a test starts on the HUD with 5 energy cans and a continue
// price of 2.
class HudTest : public ::testing::Test {
 protected:
  HudTest() : tweens(engine), http(engine, client) {
    tl::PlayerPrefs::DeleteAll();
    tl::Time::SetTimeScale(1.f);
    engine.SetService(&input);
    engine.scenes().RegisterScene("lobby", 0, [](tl::Scene&) {});
    engine.scenes().LoadScene("lobby");
    const runscreens_testing::Managers managers = runscreens_testing::AddManagers(netUi, session);
    hub = managers.hub;
    data = managers.data;
    net = managers.net;
    server.Attach(client);

    const runscreens_testing::ScreenCanvas stage = runscreens_testing::AddScreenCanvas();
    tl::GameObject* canvasObject = stage.canvas;
    tl::GameObject* holder = stage.holder;
    std::vector<std::string> errors;
    tl::GameObject* hudObject = tl::Instantiate(ReadDocument("prefabs/screens/in_game_ui.json"), holder->transform(), &errors);
    // gtest evaluates the streamed message only when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    result = tl::CreateGameObject("ResultScreen", holder->transform())->AddComponent<RecordingScreen>();
    result->_screenName = ScreenName::ResultScreen;
    tl::GameObject* pauseObject = tl::Instantiate(ReadDocument("prefabs/screens/pause_screen.json"), holder->transform(), &errors);
    pause = pauseObject->GetComponent<PauseScreen>();
    tl::Instantiate(ReadDocument("prefabs/ui/popup.json"), canvasObject->transform(), &errors);
    navigator = canvasObject->AddComponent<ScreensManager>();
    navigator->screensHolder = holder;
    hud = hudObject->GetComponent<InGameUIScreen>();
    hub->levelDataManager.Set(&world);
    engine.Tick();  // the player data wakes and reads its (empty) files
    // These values go in after the tick above, because the player data loads itself in that tick
    // and could overwrite them.
    data->char_details.attr.energy = 60;
    data->char_details.attr.stamina = 50;
    hub->game_token = "game-5";
    hub->respawn_energyCan_count = 2;
    hub->eligileSurfTime = 3600;
    data->UpdatePlayerEnergyCan(5);
    data->UpdatePlayerCoins(300);
    canvasObject->SetActive(true);
    popup = PopupManager::instance;
    engine.Tick();
    navigator->ShowScreen(ScreenName::InGameUIScreen);
    Seconds(0.1f);
  }
  // Shutdown runs in the destructor's body, while the client, input and scripted server are still
  // alive. The tracker and the time scale are static, so they are put back for the next test.
  ~HudTest() override {
    MissionsTracking::SetInstance(nullptr);
    engine.Shutdown();
    tl::Time::SetTimeScale(1.f);
  }

  // Counts ticks at sixty to the second, rounded to the nearest: 0.1 gives 6 and 1.4 gives 84. The
  // number does not depend on the time scale, so it also moves a paused game's screens along.
  void Seconds(float s) {
    for (int i = 0; i < static_cast<int>(s * 60.f + 0.5f); ++i) {
      engine.Tick();
      input.BeginFrame();
    }
  }
  // The distance has to be in place before the event, since it decides whether the HUD offers a
  // continue.
  void FallAt(float distance) {
    hub->inGameRideDistance = distance;
    GameManager::OnPlayerStateEvent.Raise(PlayerState::FALL);
  }
  bool OfferShown() const { return hud->gameEndPanel->activeSelf(); }
  int Count(const std::string& endpoint) const { return static_cast<int>(std::count(sent.begin(), sent.end(), endpoint)); }

  tl::Engine engine;
  tl::TweenSystem tweens;
  tl::FakeHttpClient client;
  tl::HttpSystem http;
  tl::Input input;
  nettest::RecordingNetworkUi netUi;
  nettest::FakeNetworkSession session;
  SurfingWorld world;
  GuidingTutorial tutorial;
  runscreens_testing::ScriptedServer server;
  // These three are references into the server, so it must be declared above them.
  std::map<std::string, json>& replies = server.replies;
  std::vector<std::string>& sent = server.endpoints;
  std::map<std::string, tl::HttpFields>& forms = server.forms;
  GameManager* hub = nullptr;
  GameDataManager* data = nullptr;
  NetworkManager* net = nullptr;
  ScreensManager* navigator = nullptr;
  PopupManager* popup = nullptr;
  InGameUIScreen* hud = nullptr;
  RecordingScreen* result = nullptr;
  PauseScreen* pause = nullptr;
};

// A distance of exactly 500 earns no offer, so the fall goes straight to the time-out. The first
// check, after 84 ticks, falls just inside the 1.5 s wait.
TEST_F(HudTest, AFallAtFiveHundredTimesOutToTheResultScreen) {
  EXPECT_EQ(hud->eligibleTime, 60);
  hub->isOnBoarding = true;  // a first run, but no tutorial guides it
  FallAt(500.f);
  Seconds(1.4f);
  EXPECT_EQ(result->shows, 0);
  Seconds(3.f);  // 1.5 s, then 0.8 s, then the fade
  EXPECT_FALSE(OfferShown());
  EXPECT_EQ(result->shows, 1);
  EXPECT_EQ(navigator->currentScreen(), ScreenName::ResultScreen);
}

TEST_F(HudTest, AFallDuringABossWithoutAnOfferHoldsTheWorldBehindTheResult) {
  // A boss has stopped the world when its strike lands; the run ends without a continue offer.
  auto* level = tl::CreateGameObject("LevelDataManager")->AddComponent<LevelDataManager>();
  hub->levelDataManager.Set(&world);  // the back key still reads the surfing world
  level->OnIntroReleased();
  ASSERT_TRUE(level->ChangeMovement(MovmentCaseType::WAIT_FOR_BOSS, MovementCause::BossStopped));
  FallAt(500.f);
  Seconds(4.4f);
  ASSERT_EQ(result->shows, 1);
  // Read from the level itself, since the scripted world reports MOVING whatever happens.
  EXPECT_EQ(level->ObstacleMovmentCase(), MovmentCaseType::WAIT_FOR_RESPAWN);
  EXPECT_FALSE(level->ChangeMovement(MovmentCaseType::MOVING, MovementCause::BossEnded))
      << "the boss ending its attack does not set the world moving behind the result";
}

TEST_F(HudTest, AnOfferLeftAloneEndsTheRunWhenItsRingIsFull) {
  FallAt(501.f);
  Seconds(1.2f);
  ASSERT_TRUE(OfferShown());
  EXPECT_EQ(hud->priceTxt->text, "2");
  EXPECT_EQ(hud->canTotalTxt->text, "5");
  EXPECT_TRUE(hud->continueBtn->GetIsInteractable());
  EXPECT_FALSE(hud->watchAdBtn->GetIsInteractable());
  Seconds(5.f);
  EXPECT_FALSE(OfferShown());
  EXPECT_EQ(result->shows, 1);
}

// An accepted continue goes from the press to the request, then to the server's balance, the
// hidden offer and the countdown. The result screen must stay unshown to the end, which proves
// that the ring was stopped.
TEST_F(HudTest, AContinueIsPaidByTheServerFirstAndOnce) {
  replies["energy_can_deduct"] = {{"status", "S"}, {"msg", "Keep surfing!"}, {"response_code", 1}, {"energy_balance", 3}};
  FallAt(800.f);
  Seconds(1.6f);
  ASSERT_TRUE(OfferShown());
  hud->OnContinueBtnClick();
  // Both buttons lock within the press, before a tick has passed. The second press below calls the
  // handler directly and so goes round that lock: the handler itself has to refuse the repeat.
  EXPECT_FALSE(hud->continueBtn->GetIsInteractable());
  EXPECT_FALSE(hud->watchAdBtn->GetIsInteractable());
  hud->OnContinueBtnClick();  // a second press before the reply pays nothing more
  Seconds(0.1f);
  EXPECT_EQ(Count("energy_can_deduct"), 1);
  bool hasGameId = false;
  for (const auto& [k, v] : forms["energy_can_deduct"]) hasGameId |= k == "game_id" && v == "game-5";
  EXPECT_TRUE(hasGameId);
  EXPECT_EQ(data->player_data().energy, 3);  // the server's balance, not a local guess
  EXPECT_FALSE(OfferShown());
  Seconds(1.f);
  EXPECT_TRUE(hud->CountdownRunning());
  hud->OnPauseBtnClick();  // refused while the countdown runs
  EXPECT_NE(navigator->currentScreen(), ScreenName::PauseScreen);
  Seconds(4.f);
  EXPECT_FALSE(hud->CountdownRunning());
  EXPECT_EQ(result->shows, 0);
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), 1.f);
}

// The status is S but the response code is 0, which is how a refusal arrives. Nothing is charged,
// the continue button comes back, and the run still ends when the ring is full.
TEST_F(HudTest, ARefusedContinueShowsTheServersWordAndTheRingRunsOn) {
  replies["energy_can_deduct"] = {{"status", "S"}, {"msg", "This run has ended."}, {"response_code", 0}};
  FallAt(800.f);
  Seconds(2.f);  // the ring has run 0.5 s of its 2.5
  hud->OnContinueBtnClick();
  Seconds(0.1f);
  ASSERT_TRUE(OfferShown());
  EXPECT_EQ(hud->gameEndMsgTxt->text, "This run has ended.");
  EXPECT_TRUE(hud->continueBtn->GetIsInteractable());
  EXPECT_EQ(data->player_data().energy, 5);
  Seconds(4.5f);
  EXPECT_EQ(result->shows, 1);
}

// Joins title and message with a bar, or gives an empty string when the toast is hidden, so text
// left in a closed toast cannot match.
std::string ToastText(PopupManager* popup) {
  if (!popup->isActive() || !popup->tostBGObj->activeSelf()) return "";
  return popup->toastTitleText->text + "|" + popup->toastMsgText->text;
}

TEST_F(HudTest, PauseListsTheRunsMissionsAndResumeCountsDownFirst) {
  auto tracker = std::make_unique<MissionsTracking>();
  tracker->CacheCurrentRaceMissionsList(ReadMissionLists(nlohmann::ordered_json::parse(
      R"([{"end_time":600,"missions":[{"m_txt":"Ride 2000 M","t_param":{"3":{"t_v":2000,"p_v":500}}}]}])")));
  MissionsTracking::SetInstance(std::move(tracker));
  hub->inGameRideTime = 2.f;
  hud->DeviceBack();  // the back key pauses once the ride has lasted 1.5 s
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), 0.f);
  EXPECT_EQ(navigator->currentScreen(), ScreenName::PauseScreen);
  Seconds(0.5f);
  EXPECT_TRUE(pause->missionRows[0]->activeSelf());
  EXPECT_FALSE(pause->missionRows[1]->activeSelf());
  const MissionRowView expected = MissionsTracking::RowFor(MissionsTracking::instance->missionsList[0].missions[0]);
  EXPECT_EQ(pause->missionRows[0]->transform()->Find("Text")->gameObject()->GetComponent<tl::Text>()->text,
            expected.contentTxt);

  pause->DeviceBack();  // does not resume
  EXPECT_EQ(navigator->currentScreen(), ScreenName::PauseScreen);
  pause->OnResumeBtnClick();
  // The HUD returns first with time still stopped, and the scale is back at 1 after the countdown,
  // so the countdown cannot run on scaled time.
  Seconds(1.f);
  EXPECT_EQ(navigator->currentScreen(), ScreenName::InGameUIScreen);
  EXPECT_TRUE(hud->CountdownRunning());
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), 0.f);
  Seconds(3.f);
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), 1.f);
  EXPECT_FALSE(hud->isGamePaused);
}

// Three presses are refused for three separate reasons: a ride of 1 s, short of the 1.5 s needed;
// a surfer in FALL; and a guided tutorial. The last two have a ride time of 5 s, so the short ride
// cannot be what stops them.
TEST_F(HudTest, TheBackKeyCannotPauseEarlyOrDuringTheTutorial) {
  hub->inGameRideTime = 1.f;
  hud->DeviceBack();
  hub->inGameRideTime = 5.f;
  world.state = PlayerState::FALL;
  hud->DeviceBack();
  world.state = PlayerState::SURF;
  hub->inGameRideTime = 5.f;
  hub->isOnBoarding = true;
  hub->runTutorial.Set(&tutorial);
  hud->DeviceBack();
  EXPECT_EQ(navigator->currentScreen(), ScreenName::InGameUIScreen);
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), 1.f);
}

// Restart asks the server for a new run before it leaves the pause. A refusal changes nothing but
// the toast, and the same button works again once the server accepts.
TEST_F(HudTest, ARefusedRestartKeepsTheRunPausedUnderThePauseScreen) {
  replies["get_surf"] = {{"status", "S"}, {"msg", "You are surfing too fast."}, {"response_code", 0}};
  hud->OnPauseBtnClick();
  Seconds(0.5f);
  pause->OnRestartBtnClick();
  Seconds(1.f);
  EXPECT_EQ(Count("get_surf"), 1);
  EXPECT_EQ(ToastText(popup), "INFO|You are surfing too fast.");
  EXPECT_EQ(navigator->currentScreen(), ScreenName::PauseScreen);
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), 0.f);

  replies["get_surf"] = {{"status", "S"}, {"msg", "ok"}, {"response_code", 1}, {"game_token", "game-6"}};
  pause->OnRestartBtnClick();
  Seconds(0.2f);
  EXPECT_EQ(hub->game_token, "game-6");
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), 1.f);
  // This test installs no tracker itself, so the one found here came with the accepted restart.
  ASSERT_NE(MissionsTracking::instance, nullptr);
  EXPECT_TRUE(MissionsTracking::instance->missionsList.empty());  // a reply without missions
}

}  // namespace
