/*
 * Drives GameManager frame by frame with fakes in place of the screens, popups, character, level,
 * missions, result screen and downloads. MakeHub() creates the hub with a data manager beside it,
 * sets the hooks and runs one frame; a test then changes the fakes' public fields, raises an event
 * or calls the hub, and ticks the engine. The screen, popup and result fakes write to one shared
 * log, so a single comparison checks both what the hub called and in which order. The hub's static
 * events and the installed device and host outlive a test, so the fixture's destructor clears
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/fake_app_host.hpp"
#include "engine/platform/fake_device_info.hpp"
#include "engine/platform/recording_analytics_sink.hpp"
#include "engine/platform/recording_log_sink.hpp"
#include "engine/storage/player_prefs.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "tests/game/frame/frame_test_support.hpp"

namespace {

using Log = std::vector<std::string>;

// Only ShowScreen() changes the current screen. The deep link calls are just logged, so a test
// that needs another screen sets current itself.
struct FakeScreens : IScreensNavigator {
  explicit FakeScreens(Log& log) : log(log) {}
  void ShowScreen(ScreenName s) override {
    log.push_back("show " + std::string(ToString(s)));
    current = s;
  }
  void HideLoading() override { log.push_back("hide loading"); }
  void CheckForDeeplinks() override { log.push_back("check deep links"); }
  void DeepLinkWhenAppIsOpen(ScreenName s) override { log.push_back("deep link " + std::string(ToString(s))); }
  ScreenName currentScreen() const override { return current; }
  tl::Event<ScreenLoadEnum>& OnGameSceneToggleEvent() override { return sceneToggle; }
  void SetDeepLinkScreen(ScreenName s) override { log.push_back("deep link screen " + std::string(ToString(s))); }

  Log& log;
  ScreenName current = ScreenName::None;
  tl::Event<ScreenLoadEnum> sceneToggle;
};

// Logs the texts and button labels in one line and adds "close" or "back" only when those flags
// are set. The first action is kept for the test to call, as a press of the first button would;
// the other actions are dropped.
struct FakePopup : IPopupPresenter {
  explicit FakePopup(Log& log) : log(log) {}
  void ShowPopup(const std::string& message, const std::string& title, const std::string& yes, const std::string& no,
                 bool close, std::function<void()> yesAction, std::function<void()>, std::function<void()>,
                 bool back) override {
    log.push_back("popup " + title + ": " + message + " [" + yes + "|" + no + "]" + (close ? " close" : "") +
                  (back ? " back" : ""));
    onYes = yesAction;
  }
  void ForceClosePopUp() override { log.push_back("close popup"); }
  Log& log;
  std::function<void()> onYes;
};

// Reports the result of a build at once, inside CreatePlayer(). The character pointer is separate
// from that result, so a test can have a successful build whose character appears some frames
// later.
struct FakePresenter : ICharacterPresenter {
  void CreatePlayer(const CharDetails& d, tl::Transform* parent, std::function<void(bool)> cb) override {
    builtUnder = parent;
    speedAttribute = d.attr.speed;
    cb(succeed);
  }
  tl::GameObject* characterObj() const override { return character; }
  void ToggleCharacterOnPause(bool show) override { toggles.push_back(show); }
  bool succeed = true;
  tl::GameObject* character = nullptr;
  tl::Transform* builtUnder = nullptr;
  int speedAttribute = -1;
  std::vector<bool> toggles;
};

// The defaults describe a normal ride, so a test that does not touch them gets a level in which
// the hub counts score and distance.
struct FakeLevel : ILevelDataView {
  PlayerState GetPlayerState() const override { return state; }
  MovmentCaseType ObstacleMovmentCase() const override { return movement; }
  PlayerState state = PlayerState::SURF;
  MovmentCaseType movement = MovmentCaseType::MOVING;
};

// Keeps the values of the latest call, to be compared with the hub's own totals.
struct FakeTracker : IMissionsTracker {
  void CheckAndTrack_Distance_MissionData(MissionsType type, int id, float distance, float time) override {
    ++calls;
    lastType = type;
    lastDistance = distance;
    lastTime = time;
  }
  int calls = 0;
  MissionsType lastType = MissionsType::None;
  float lastDistance = 0, lastTime = 0;
};

struct FakeResult : IResultScreenActions {
  explicit FakeResult(Log& log) : log(log) {}
  void OnExitBtnClick() override { log.push_back("result home"); }
  Log& log;
};

struct FakeDownloader : IImageDownloader {
  tl::Routine GetTextureRequest(std::string url, SpriteCallback cb, bool cache, float) override {
    urls.push_back(url);
    // Copied before the wait, so the outcome is fixed when the request starts. A test can then
    // change succeed for the next request while this one is still under way.
    const bool ok = succeed;
    co_await tl::NextFrame{};
    cb(ok, nullptr);
  }
  bool succeed = true;
  std::vector<std::string> urls;
};

class GameManagerTest : public tl::testing::LobbyFixture {
 protected:
  // The fakes are installed before a hub exists, because the hub reads the device while it is
  // being created.
  GameManagerTest() : screens(log), popup(log), result(log) {
    tl::DeviceInfo::Install(&device);
    tl::AppHost::Install(&host);
  }
  ~GameManagerTest() override {
    // Both installed pointers lead to members of this fixture, so they are taken back before those
    // members are destroyed.
    tl::DeviceInfo::Install(nullptr);
    tl::AppHost::Install(nullptr);
    // These events are static: a listener left by one test would still be called in the next one,
    // after the objects it uses are gone.
    for (auto* e : {&GameManager::OnScoreChangeEvent, &GameManager::OnCoinCollectEvent}) e->RemoveAllListeners();
    GameManager::OnUpdateEvent.RemoveAllListeners();
    GameManager::Toggel3DObjectsEvent.RemoveAllListeners();
  }

  /// The hub with every hook set, and the data manager beside it.
  GameManager* MakeHub() {
    tl::GameObject* go = tl::CreateGameObject("GameManager");
    // The hub wakes as soon as it is added to an active object, so its creation runs before the
    // hooks below are set. The Tick at the end is the first frame that sees them.
    hub = go->AddComponent<GameManager>();
    data = go->AddComponent<GameDataManager>();
    hub->screensManager.Set(&screens);
    hub->popupManager.Set(&popup);
    hub->selectedCharcMakerNAnim.Set(&presenter);
    hub->levelDataManager.Set(&level);
    hub->missionsTracking.Set(&tracker);
    hub->resultScreen.Set(&result);
    hub->imageDownloader.Set(&downloader);
    landing = tl::CreateGameObject("Landing");
    landingUI = tl::CreateGameObject("LandingUI");
    camera = tl::CreateGameObject("LandingCamera");
    hub->landingObjects = landing;
    hub->landingUIObjects = landingUI;
    hub->landingCamera = camera;
    engine.Tick();
    return hub;
  }
  /// A run in progress: the HUD shown, surfing, the world moving.
  void StartRun(float score, float speed, int bonus = 1) {
    // Set directly instead of through ShowScreen(), so that starting a run leaves no line in the
    // log.
    screens.current = ScreenName::InGameUIScreen;
    hub->SetInGameScore(score);
    hub->playerSpeed = speed;
    hub->InGameScoreBonusMul = bonus;
  }

  tl::FakeDeviceInfo device;
  tl::FakeAppHost host;
  // Declared before the screens, popup and result fakes, which hold a reference to it.
  Log log;
  FakeScreens screens;
  FakePopup popup;
  FakePresenter presenter;
  FakeLevel level;
  FakeTracker tracker;
  FakeResult result;
  FakeDownloader downloader;
  GameManager* hub = nullptr;
  GameDataManager* data = nullptr;
  tl::GameObject* landing = nullptr;
  tl::GameObject* landingUI = nullptr;
  tl::GameObject* camera = nullptr;
};

// One frame at 60 per second, so 60 frames are one second of riding and 600 are ten.
constexpr float kFrame = 1.f / 60.f;

TEST_F(GameManagerTest, TheLoopTurnsSpeedIntoScoreRideTimeDistanceAndMultiplier) {
  // One ride: the score, speed and bonus it starts from, the frames it runs, and the totals
  // expected at the end. The bonus multiplies the level found from the score: 600 is level 2, and
  // bonus 2 makes it 4.
  struct Case {
    const char* name;
    float score, speed;
    int bonus, frames;
    float wantScore, wantTime, wantDistance, wantSpeed;
    int wantMultiplier;
  };
  const float tiny = 1e-6f;  // a speed that adds nothing visible to the score
  // The pairs 500 and 501, and 99000 and 99500, sit on both sides of a limit. In the row with
  // speed 2 the frame still moves by the old speed, 2/60 of a unit, and only then is the speed
  // raised to 8.
  const Case cases[] = {
      {"a score of 500 is still level 1", 500.f, tiny, 1, 1, 500.f, kFrame, 0.f, 8.f, 1},
      {"501 is level 2", 501.f, tiny, 1, 1, 501.f, kFrame, 0.f, 8.f, 2},
      {"bonus 2 at 600 gives 4", 600.f, tiny, 2, 1, 600.f, kFrame, 0.f, 8.f, 4},
      {"99000 is level 20", 99000.f, tiny, 1, 1, 99000.f, kFrame, 0.f, 8.f, 20},
      {"above 99000 is clamped to 20", 99500.f, tiny, 1, 1, 99500.f, kFrame, 0.f, 8.f, 20},
      {"speed 2 is raised to 8", 0.f, 2.f, 1, 1, 2.f * kFrame, kFrame, 2.f * kFrame, 8.f, 1},
      // 10 s from 10.6 (speed attribute 20): +0.01/s, so 10.7, and about 10.6·10 + ½·0.01·10² units
      // (frame by frame: 106 + 0.01·Σk/3600 for k < 600)
      {"speed rises by 0.01 per second", 0.f, 10.6f, 1, 600, 106.4992f, 10.f, 106.4992f, 10.7f, 1},
      {"speed never passes 16", 0.f, 15.999f, 1, 600, 160.f, 10.f, 160.f, 16.f, 1},
      // 1 s from 12 with the multiplier already at 2 from a score of 1000: 12.0049 units, twice the score.
      {"the score grows by speed × time × multiplier", 1000.f, 12.f, 1, 60, 1024.0098f, 1.f, 12.0049f, 12.01f, 2},
  };
  MakeHub();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears score, time, distance and multiplier from the row before. It also sets the speed, so
    // StartRun() has to come after it.
    hub->OnGameSceneEvent(ScreenLoadEnum::Restart);
    StartRun(c.score, c.speed, c.bonus);
    // Without this the first frame would count with multiplier 1. For the last row that loses
    // 12/60 = 0.2 points, far more than the tolerance of about 0.012.
    if (c.score >= 1000.f) hub->SetInGameScoreMultiplier(2);
    engine.TickFrames(c.frames, kFrame);
    // A fixed part plus a part that grows with the value, for the rounding of many small float
    // additions: about 0.0021 around 10, but almost 1 at 99500.
    const auto near = [](float want) { return 2e-3f + 1e-5f * std::fabs(want); };
    EXPECT_NEAR(hub->InGameScore(), c.wantScore, near(c.wantScore));
    EXPECT_NEAR(hub->inGameRideTime, c.wantTime, near(c.wantTime));
    EXPECT_NEAR(hub->inGameRideDistance, c.wantDistance, near(c.wantDistance));
    EXPECT_NEAR(hub->playerSpeed, c.wantSpeed, near(c.wantSpeed));
    EXPECT_EQ(hub->InGameScoreMultiplier(), c.wantMultiplier);
  }
  EXPECT_EQ(tracker.lastType, MissionsType::Time);
  // Exact totals after the last frame, so the tracker must be called after the hub has added that
  // frame's time and distance.
  EXPECT_FLOAT_EQ(tracker.lastDistance, hub->inGameRideDistance);
  EXPECT_FLOAT_EQ(tracker.lastTime, hub->inGameRideTime);
}

TEST_F(GameManagerTest, AboveTheTopLevelTheMultiplierEventIsNotRaisedEveryFrame) {
  MakeHub();
  StartRun(99500.f, 10.f);
  int raised = 0;
  auto sub = GameManager::OnCoinCollectEvent.Subscribe([&] { ++raised; });
  engine.TickFrames(30, kFrame);
  EXPECT_EQ(raised, 1);  // from 1 to 20, once
  // The level is kept here before clamping, 21 for a score of 99500, while the multiplier itself
  // stops at 20. The event must not fire again and again because these two numbers differ.
  EXPECT_EQ(hub->_inGameScoreMulTemp, 21);
}

// Each row changes one condition of a normal ride. Time, distance and score must stop together,
// while OnUpdateEvent is still raised once per frame for its other listeners.
TEST_F(GameManagerTest, CountingStopsOutsideARunningRideButTheUpdateEventGoesOn) {
  struct Case {
    const char* name;
    ScreenName screen;
    PlayerState state;
    MovmentCaseType movement;
    float speed;
    bool counts;
  };
  const Case cases[] = {
      {"riding", ScreenName::InGameUIScreen, PlayerState::SURF, MovmentCaseType::MOVING, 10.f, true},
      {"pause screen on top", ScreenName::PauseScreen, PlayerState::SURF, MovmentCaseType::MOVING, 10.f, false},
      {"intro", ScreenName::InGameUIScreen, PlayerState::INTRO, MovmentCaseType::MOVING, 10.f, false},
      {"fall", ScreenName::InGameUIScreen, PlayerState::FALL, MovmentCaseType::MOVING, 10.f, false},
      {"waiting for a respawn", ScreenName::InGameUIScreen, PlayerState::SURF, MovmentCaseType::WAIT_FOR_RESPAWN,
       10.f, false},
      {"waiting for a boss still counts", ScreenName::InGameUIScreen, PlayerState::STUNT,
       MovmentCaseType::WAIT_FOR_BOSS, 10.f, true},
      {"standing still", ScreenName::InGameUIScreen, PlayerState::SURF, MovmentCaseType::MOVING, 0.f, false},
  };
  MakeHub();
  std::vector<float> updates;
  auto sub = GameManager::OnUpdateEvent.Subscribe([&](float speed) { updates.push_back(speed); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hub->OnGameSceneEvent(ScreenLoadEnum::Restart);
    hub->playerSpeed = c.speed;
    // Set after the restart event, because that event shows the in-game screen and would overwrite
    // it.
    screens.current = c.screen;
    level.state = c.state;
    level.movement = c.movement;
    updates.clear();
    engine.TickFrames(3, kFrame);
    EXPECT_EQ(hub->InGameScore() > 0.f, c.counts);
    EXPECT_EQ(hub->inGameRideTime > 0.f, c.counts);
    EXPECT_EQ(hub->inGameRideDistance > 0.f, c.counts);
    ASSERT_EQ(updates.size(), 3u);
    // The event carries the speed from before the frame's own increase: 10, not 10.00017. For the
    // standing row it is 0, so a speed of 0 is not raised to the minimum of 8.
    EXPECT_FLOAT_EQ(updates[0], c.speed);
  }
}

TEST_F(GameManagerTest, TheGameSceneEventResetsTheRunInOrderAndShowsTheNextScreen) {
  MakeHub();
  // A speed attribute of 20 gives the start speed of 10.6 checked at the end.
  GameDataManager::instance->char_details.attr.speed = 20;
  // Only SHIELD and FLY_BOARD name a slot in the table, so their times 15 and 25 replace the
  // second and fourth entries. NONE and the id 7 have no slot; using them as an index would write
  // outside the four entries.
  hub->upgrade_Powerup_Data = {Upgrade{PowerUpType::SHIELD, "", "", 0, 0, 0, 0, 0, "", 15},
                               Upgrade{PowerUpType::NONE, "", "", 0, 0, 0, 0, 0, "", 99},
                               Upgrade{static_cast<PowerUpType>(7), "", "", 0, 0, 0, 0, 0, "", 99},
                               Upgrade{PowerUpType::FLY_BOARD, "", "", 0, 0, 0, 0, 0, "", 25}};
  hub->powerupCoolDownTime = {1, 2, 3, 4};
  hub->hasShield = hub->hasMagnet = hub->hasFlyBoard = true;
  hub->InGameXPGained = 5;
  hub->InGameScoreBonusMul = 2;
  hub->inGameRideTime = 3.f;
  hub->inGameRideDistance = 30.f;
  StartRun(700.f, 12.f);
  hub->SetInGameScoreMultiplier(3);
  // Cleared after the set-up, so the comparison below covers the event alone.
  log.clear();
  // The listeners read the hub at the moment they are called, so the log shows its state in the
  // middle of the reset.
  auto s1 = GameManager::OnScoreChangeEvent.Subscribe([&] { log.push_back("score " + std::to_string(int(hub->InGameScore()))); });
  auto s2 = GameManager::OnCoinCollectEvent.Subscribe([&] { log.push_back("coin x" + std::to_string(hub->InGameScoreMultiplier())); });

  hub->OnGameSceneEvent(ScreenLoadEnum::Game);
  // The score and coin events fire twice: first with 701 and multiplier 3, then with the
  // multiplier back at 1 before the score reads 0. The popup is closed and the next screen shown
  // only after that, so the new screen meets a clean run.
  EXPECT_EQ(log, (Log{"hide loading", "score 701", "coin x3", "coin x1", "score 0", "close popup",
                      "show InGameUIScreen"}));
  EXPECT_FALSE(hub->hasShield || hub->hasMagnet || hub->hasFlyBoard);
  EXPECT_EQ(hub->InGameXPGained, 0);
  EXPECT_EQ(hub->InGameCoinsCollected(), 0);
  EXPECT_EQ(hub->InGameScoreBonusMul, 1);
  EXPECT_EQ(hub->_inGameScoreMulTemp, 0);
  EXPECT_EQ(hub->inGameRideTime, 0.f);
  EXPECT_EQ(hub->inGameRideDistance, 0.f);
  EXPECT_FLOAT_EQ(hub->playerSpeed, 10.6f);
  EXPECT_EQ(hub->powerupCoolDownTime, (std::array<int, 4>{1, 15, 3, 25}));  // unknown ids are skipped
}

TEST_F(GameManagerTest, EachSceneEventSetsTheLobbySetSpeedAndScreen) {
  struct Case {
    ScreenLoadEnum value;
    bool landingShown;  // for Restart: left as it was (hidden here)
    float speed;
    Log tail;
  };
  // The lobby screens show the landing set and run at speed 1; the run screens start at 10. Only
  // MainMenu goes on to check for deep links, and only Restart skips hiding the loading screen, as
  // it does not come from a scene load.
  const Case cases[] = {
      {ScreenLoadEnum::MainMenu, true, 1.f, {"hide loading", "close popup", "show MainMenu", "check deep links"}},
      {ScreenLoadEnum::ProfileScreen, true, 1.f, {"hide loading", "close popup", "show ProfileScreen"}},
      {ScreenLoadEnum::Game, false, 10.f, {"hide loading", "close popup", "show InGameUIScreen"}},
      {ScreenLoadEnum::Restart, false, 10.f, {"close popup", "show InGameUIScreen"}},
  };
  MakeHub();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.value));
    // Hidden before every row, so a row that expects the set shown needs the hub to show it, and
    // Restart can be seen to leave it alone.
    landingUI->SetActive(false);
    camera->SetActive(false);
    log.clear();
    hub->OnGameSceneEvent(c.value);
    EXPECT_EQ(landingUI->activeSelf(), c.landingShown);
    EXPECT_EQ(camera->activeSelf(), c.landingShown);
    EXPECT_FLOAT_EQ(hub->playerSpeed, c.speed);
    EXPECT_EQ(log, c.tail);
  }
}

TEST_F(GameManagerTest, TabletTestAndQualityLevel) {
  struct Screen { int w, h; float dpi; bool tablet; };
  // Size and shape both count. 2048x1536 at 264 dpi is about 9.7 inches across and 4:3, so a
  // tablet. 2400x1080 at 160 dpi is over 16 inches but too long in shape, held either way, and
  // 1280x800 at 400 dpi is under 4 inches. An unknown dpi or a side of zero gives false instead of
  // a division by zero.
  for (const Screen& s : {Screen{2048, 1536, 264.f, true}, Screen{2400, 1080, 160.f, false},
                          Screen{1080, 2400, 160.f, false}, Screen{1280, 800, 400.f, false},
                          Screen{2048, 1536, 0.f, false}, Screen{2048, 0, 264.f, false}, Screen{0, 0, 0.f, false}}) {
    EXPECT_EQ(GameManager::IsTabletScreen(s.w, s.h, s.dpi), s.tablet) << s.w << "x" << s.h << "@" << s.dpi;
  }
  struct Memory { int mb, level; };
  // 2048 MB still belongs to the lower level; the higher one begins at 2049.
  for (const Memory& m : {Memory{1024, 1}, Memory{2048, 1}, Memory{2049, 2}, Memory{8192, 2}}) {
    EXPECT_EQ(GameManager::QualityLevelForMemory(m.mb), m.level) << m.mb;
  }
}

TEST_F(GameManagerTest, CreationSetsUpTheDeviceAndReadsTheDebugSwitches) {
  device.screenWidth = 2048;
  device.screenHeight = 1536;
  device.dpi = 264.f;
  device.systemMemorySize = 2049;
  tl::PlayerPrefs::SetInt("endlessLife", 0);  // the switch is on
  tl::GameObject* go = tl::CreateGameObject("GameManager");
  // An inactive object holds back the hub's creation step. That leaves time to add the listener
  // and set a direction of −1, which SetActive(true) must then overwrite with 1.
  go->SetActive(false);
  auto* created = go->AddComponent<GameManager>();
  std::vector<bool> told;
  created->OnResolutionChange.AddListener([&](bool tab) { told.push_back(tab); });
  created->playerDirection = -1;
  go->SetActive(true);

  EXPECT_EQ(GameManager::instance, created);
  EXPECT_EQ(told, std::vector<bool>{true});
  EXPECT_TRUE(created->Device_IsTab);
  EXPECT_EQ(created->graphicsQualityLevel, 2);
  EXPECT_EQ(created->Device_Id, device.deviceUniqueIdentifier);
  EXPECT_EQ(created->curVersion, device.appVersion);
  // The screen shape divided by 16:9: 1.333 / 1.778 = 0.75.
  EXPECT_FLOAT_EQ(created->aspectScaleable, (2048.f / 1536.f) / (16.f / 9.f));
  EXPECT_TRUE(created->hasCollision);
  EXPECT_FALSE(created->onlyBossMode);
  EXPECT_EQ(created->playerDirection, 1);
  EXPECT_EQ(engine.targetFrameRate, 60);

  device.screenHeight = 0;  // an unknown screen size must not divide by zero
  auto* last = tl::CreateGameObject("GameManager 2")->AddComponent<GameManager>();
  EXPECT_EQ(GameManager::instance, last);  // the last one created wins
  EXPECT_FLOAT_EQ(last->aspectScaleable, 1.f);
  EXPECT_FALSE(last->Device_IsTab);
}

// The build itself is reported at once, but the hub then waits frame by frame for the character
// object before it runs the action. After that it listens to the scene and 3D toggle events until
// it is destroyed.
TEST_F(GameManagerTest, StartPlayerShowsTheMainMenuThenAttachesTheHandlersOnce) {
  MakeHub();
  GameDataManager::instance->char_details.attr.speed = 7;
  int actions = 0;
  hub->StartPlayer([&] { ++actions; });
  EXPECT_EQ(presenter.builtUnder, landing->transform());
  EXPECT_EQ(presenter.speedAttribute, 7);
  engine.TickFrames(5);
  EXPECT_EQ(actions, 0);  // the character is not there yet
  // The landing object stands in for the character; the hub only waits for a pointer that is not
  // null.
  presenter.character = landing;
  engine.TickFrames(3);
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(log, (Log{"show MainMenu", "hide loading"}));

  // Building again must not subscribe a second time. If it did, one raised event would show the
  // profile screen twice, which the count below would catch.
  hub->StartPlayer();  // a second build after a session restart
  engine.TickFrames(3);
  int profileShows = 0;
  log.clear();
  screens.sceneToggle.Raise(ScreenLoadEnum::ProfileScreen);
  for (const auto& line : log) profileShows += line == "show ProfileScreen";
  EXPECT_EQ(profileShows, 1);

  // The lobby is the active scene here, so the toggle acts on the landing set and not on the
  // character.
  GameManager::Toggel3DObjectsEvent.Raise(false);  // the lobby scene: the landing set hides
  EXPECT_FALSE(landing->activeSelf());
  GameManager::Toggel3DObjectsEvent.Raise(true);
  EXPECT_TRUE(landing->activeSelf());
  EXPECT_TRUE(presenter.toggles.empty());

  // Both events outlive the hub, so it has to unsubscribe when destroyed. Otherwise the two raises
  // below would call into a deleted object.
  tl::Destroy(hub->gameObject());  // a destroyed hub hears neither event
  engine.Tick();
  log.clear();
  screens.sceneToggle.Raise(ScreenLoadEnum::MainMenu);
  GameManager::Toggel3DObjectsEvent.Raise(false);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(landing->activeSelf());
  EXPECT_EQ(GameManager::instance, nullptr);
}

// Hub stands before Set and Coins in the document, so its references point at objects that come
// later and can be filled in only once those exist. The paths start at the children of the root,
// as in "Set/Camera".
TEST_F(GameManagerTest, APrefabDocumentWiresTheHubsSceneReferences) {
  const tl::json doc = tl::json::parse(R"({
    "name": "Lobby",
    "children": [
      {"name": "Hub", "components": [{"type": "GameManager", "_targetAspectRatio": 2.0,
        "powerupCoolDownTime": [5, 6, 7, 8], "coolDownAmount": 0.25,
        "landingObjects": {"ref": "Set"}, "landingCamera": {"ref": "Set/Camera"}, "coinTrans": {"ref": "Coins"}}]},
      {"name": "Set", "children": [{"name": "Camera"}]},
      {"name": "Coins"}
    ]})");
  std::vector<std::string> errors;
  tl::GameObject* root = tl::Instantiate(doc, nullptr, &errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  auto* made = root->transform()->Find("Hub")->gameObject()->GetComponent<GameManager>();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->landingObjects.Get(), root->transform()->Find("Set")->gameObject());
  EXPECT_EQ(made->landingCamera.Get(), root->transform()->Find("Set/Camera")->gameObject());
  EXPECT_EQ(made->coinTrans.Get(), root->transform()->Find("Coins"));
  EXPECT_EQ(made->powerupCoolDownTime, (std::array<int, 4>{5, 6, 7, 8}));
  EXPECT_FLOAT_EQ(made->globalCoolDownTimer.coolDownAmount, 0.25f);
  // With the fake's 1920x1080 screen this is 1.778 / 2 = 0.889, where the default target of 16:9
  // would give 1.
  EXPECT_FLOAT_EQ(made->aspectScaleable, (1920.f / 1080.f) / 2.f);  // read before the hub woke
}

// The active scene decides what the 3D toggle means. With "game" active it goes to the presenter,
// and the landing set keeps its state.
TEST_F(GameManagerTest, InTheGameSceneThe3DToggleShowsOrHidesTheRunCharacter) {
  MakeHub();
  presenter.character = landing;
  hub->StartPlayer();
  engine.TickFrames(3);
  engine.scenes().LoadScene("game", tl::LoadSceneMode::Additive);
  engine.scenes().SetActiveScene(engine.scenes().GetSceneByName("game"));
  GameManager::Toggel3DObjectsEvent.Raise(false);
  EXPECT_EQ(presenter.toggles, std::vector<bool>{false});
  EXPECT_TRUE(landing->activeSelf());
}

TEST_F(GameManagerTest, AFailedBuildOffersOnlyQuit) {
  MakeHub();
  presenter.succeed = false;
  // FAIL() inside the action turns any call of it into a test failure, even a late one.
  hub->StartPlayer([] { FAIL() << "the action must not run"; });
  // The empty second label means there is no other button, and the missing suffixes mean that
  // neither close nor back is offered. The waiting deep link is reset to None as well.
  EXPECT_EQ(log, (Log{"popup Alert: Something went wrong. Please retry again! [Quit|]", "deep link screen None"}));
  ASSERT_TRUE(popup.onYes);
  // Pressing the button is the only step that quits; showing the popup alone must not.
  popup.onYes();
  EXPECT_EQ(host.quitCount, 1);
}

TEST_F(GameManagerTest, DeepLinkCodesAreKeptUntilTheirScreenTakesThemOnce) {
  MakeHub();
  data->UpdatePlayerDetails("a@b.c", "tok", "aid");
  // On the login screen a code is stored but nothing is opened, even though a token is present.
  screens.current = ScreenName::LoginScreen;
  hub->AddReferralsToTheList("refer", "FIRST");
  // A second code for the same key does not replace the first: "FIRST" is what the share screen
  // gets. The unknown key below is not offered to any screen checked here.
  hub->AddReferralsToTheList("refer", "SECOND");
  hub->AddReferralsToTheList("other", "X");
  EXPECT_TRUE(log.empty());  // waiting for the main menu
  // A miss must empty the output, so a caller that ignores the return value does not go on with an
  // old code.
  std::string code = "stale";
  EXPECT_FALSE(hub->CheckAndGetDeeplinkCode(ScreenName::MainMenu, code));
  EXPECT_EQ(code, "");
  EXPECT_TRUE(hub->CheckAndGetDeeplinkCode(ScreenName::ShareScreen, code));
  EXPECT_EQ(code, "FIRST");
  // Taking a code removes it, so the same link cannot be used twice.
  EXPECT_FALSE(hub->CheckAndGetDeeplinkCode(ScreenName::ShareScreen, code));

  struct Case { ScreenName current; bool loggedIn; Log want; };
  // With a token, the result screen first goes home and the main menu opens the share screen
  // directly. During a run or a pause nothing happens, so a link does not break into a ride.
  // Without a token even the main menu does nothing.
  const Case cases[] = {
      {ScreenName::ResultScreen, true, {"result home"}},
      {ScreenName::MainMenu, true, {"deep link ShareScreen"}},
      {ScreenName::InGameUIScreen, true, {}},
      {ScreenName::PauseScreen, true, {}},
      {ScreenName::MainMenu, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToString(c.current));
    data->UpdatePlayerDetails("a@b.c", c.loggedIn ? "tok" : "", "aid");
    screens.current = c.current;
    log.clear();
    hub->AddReferralsToTheList("refer", "C");
    EXPECT_EQ(log, c.want);
  }
}

TEST_F(GameManagerTest, TheRatingPromptHonoursItsCountersAndTheDoNotAskKey) {
  MakeHub();
  struct Case { const char* name; int shouldAsk; int wins; bool prompts; };
  const Case cases[] = {
      {"three wins", 1, 3, true},
      {"two wins", 1, 2, false},
      {"rated already", 0, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tl::PlayerPrefs::SetInt("ShouldAskForReview", c.shouldAsk);
    screens.current = ScreenName::MainMenu;
    hub->winCount = c.wins;
    log.clear();
    hub->ShowReviewPopUp();
    // The prompt comes after a delay: it is still absent after 60 frames of 0.019 s and there
    // after 70, which is 1.33 s.
    engine.TickFrames(60, 0.019f);  // 1.14 s: not yet
    EXPECT_TRUE(log.empty());
    engine.TickFrames(10, 0.019f);
    EXPECT_EQ(log == Log{"show RateUsNowScreen"}, c.prompts);
    // Showing the prompt starts the win count again from 0; a prompt that was not due leaves it
    // untouched.
    EXPECT_EQ(hub->winCount, c.prompts ? 0 : c.wins);
  }

  // At the fourth launch with few wins the launch prompt shows, unless the player said no.
  tl::PlayerPrefs::SetInt("ShouldAskForReview", 1);
  tl::PlayerPrefs::SetInt("LaunchCount", 2);
  // Counts this launch: the stored 2 becomes 3, which is enough for the launch prompt. Showing
  // that prompt sets the counter back to 0.
  hub->InitializeReviewInfo();
  EXPECT_EQ(tl::PlayerPrefs::GetInt("LaunchCount"), 3);
  screens.current = ScreenName::MainMenu;
  log.clear();
  hub->ShowReviewPopUpForAppLaunch();
  engine.TickFrames(70, 0.019f);
  EXPECT_EQ(log, Log{"show RateUsNowScreen"});
  EXPECT_EQ(tl::PlayerPrefs::GetInt("LaunchCount"), 0);
}

TEST_F(GameManagerTest, WalletChecksSpritesAndAnalytics) {
  MakeHub();
  data->UpdatePlayerCoins(100);
  data->UpdatePlayerEnergyCan(2);
  // The limits are inclusive: exactly 100 coins pay for a price of 100.
  EXPECT_TRUE(hub->HasEnoughCoins(100));
  EXPECT_FALSE(hub->HasEnoughCoins(101));
  EXPECT_TRUE(hub->HasEnoughEnergy(2));
  EXPECT_FALSE(hub->HasEnoughEnergy(3));

  // The base ends with a slash because the hub joins it and the file name with nothing in between.
  hub->UpdateProfilePicURL("https://img.example/pics/");
  EXPECT_EQ(hub->picsUrl(), "https://img.example/pics/");
  int delivered = 0;
  hub->GetSpriteFromServer("p1.png", [&](bool ok, std::shared_ptr<tl::Sprite>) { delivered += ok; }, true);
  // The first request has already fixed its outcome, so this affects the second one alone.
  downloader.succeed = false;
  // Adds 100 so that a wrong call on failure would show up as 101 instead of 1.
  hub->GetSpriteFromServer("p2.png", [&](bool, std::shared_ptr<tl::Sprite>) { delivered += 100; }, false);
  engine.TickFrames(3);
  EXPECT_EQ(downloader.urls, (std::vector<std::string>{"https://img.example/pics/p1.png",
                                                       "https://img.example/pics/p2.png"}));
  EXPECT_EQ(delivered, 1);  // a failure is not called back

  tl::RecordingAnalyticsSink sink;
  // An event logged while analytics is not ready is dropped, not queued: it must not turn up after
  // SetReady(true).
  tl::Analytics::SetReady(false);
  hub->LogAnalyticsEvent("rad_ads", "state", "dropped");
  tl::Analytics::SetReady(true);
  hub->LogAnalyticsEvent("rad_ads", "state", "kept");
  // The ready state is shared by the whole process, so it is switched off again for the tests that
  // follow.
  tl::Analytics::SetReady(false);
  EXPECT_EQ(sink.events, (std::vector<tl::AnalyticsEvent>{{"rad_ads", "state", "kept"}}));
}

}  // namespace
