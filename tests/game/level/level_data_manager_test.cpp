/*
 * Checks the level manager's movement states and the hand-outs, timers and energy bar that depend
 * on them. A table first tests the transition rule on its own, without a manager. The fixture then
 * builds a manager with one theme and small tables and starts a run, which stays waiting for the
 * intro until a test releases it. Tests raise game events or call the manager, advance simulated
 * time and read the state back. Draws come from a scripted source that also records the range
 * asked for, so a value must be set before the draw that uses it.
 */
#include "game/level/level_data_manager.hpp"

#include <gtest/gtest.h>

#include "tests/game/level/level_test_support.hpp"

namespace {

using M = MovmentCaseType;
using C = MovementCause;

// The rule takes the present state, the wanted one and the cause, and answers without changing
// anything. The table puts the cause in the middle, while the call takes it last.
TEST(LevelDataManagerMovement, EachCauseLeavesOnlyItsOwnStates) {
  // A false row is a cause that arrives too late or in the wrong state. A stunt ending during the
  // respawn wait, for instance, must not set the world moving.
  struct Case {
    M from;
    C cause;
    M to;
    bool allowed;
  } cases[] = {
      {M::WAIT_FOR_BOSS, C::Reset, M::WAIT_FOR_INTRO, true},
      {M::WAIT_FOR_INTRO, C::IntroReleased, M::MOVING, true},
      {M::WAIT_FOR_RESPAWN, C::IntroReleased, M::MOVING, false},
      {M::WAIT_FOR_STUNT, C::IntroReleased, M::MOVING, false},
      {M::WAIT_FOR_STUNT, C::TutorialResumed, M::MOVING, true},
      {M::WAIT_FOR_RESPAWN, C::TutorialResumed, M::MOVING, false},
      {M::MOVING, C::StuntBegan, M::WAIT_FOR_STUNT, true},
      {M::WAIT_FOR_BOSS, C::StuntBegan, M::WAIT_FOR_STUNT, false},
      {M::WAIT_FOR_RESPAWN, C::StuntBegan, M::WAIT_FOR_STUNT, false},
      {M::WAIT_FOR_STUNT, C::StuntEnded, M::MOVING, true},
      {M::WAIT_FOR_RESPAWN, C::StuntEnded, M::MOVING, false},
      {M::MOVING, C::BossStopped, M::WAIT_FOR_BOSS, true},
      {M::WAIT_FOR_BOSS, C::BossEnded, M::MOVING, true},
      {M::WAIT_FOR_RESPAWN, C::BossEnded, M::MOVING, false},
      {M::MOVING, C::FlyBoardCourse, M::WAIT_FOR_POWERUP, true},
      {M::WAIT_FOR_STUNT, C::FlyBoardCourse, M::WAIT_FOR_POWERUP, false},
      {M::WAIT_FOR_POWERUP, C::FlyBoardEnded, M::MOVING, true},
      {M::WAIT_FOR_RESPAWN, C::FlyBoardEnded, M::MOVING, false},
      {M::WAIT_FOR_BOSS, C::WipeOut, M::WAIT_FOR_RESPAWN, true},
      {M::WAIT_FOR_RESPAWN, C::Continued, M::WAIT_FOR_BOSS, true},
      {M::WAIT_FOR_RESPAWN, C::Continued, M::MOVING, true},
      {M::MOVING, C::Continued, M::MOVING, false},
      {M::WAIT_FOR_BOSS, C::LastPartReleased, M::MOVING, true},
      {M::WAIT_FOR_RESPAWN, C::LastPartReleased, M::MOVING, false},
      {M::WAIT_FOR_INTRO, C::LastPartReleased, M::MOVING, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LevelDataManager::MovementAllowed(c.from, c.to, c.cause), c.allowed)
        << static_cast<int>(c.from) << " by " << static_cast<int>(c.cause) << " to " << static_cast<int>(c.to);
  }
}

class LevelDataManagerTest : public tl::testing::WorldFixture {
 protected:
  // Leaves the run started but the world still waiting for the intro.
  LevelDataManagerTest() {
    tl::GameObject* themeObject = tl::CreateGameObject("Theme");
    theme = themeObject->AddComponent<ThemeData>();
    // A three-letter word; each letter has its display key first and its pickup key second.
    theme->collectableWords = {{"SUN", {{"l/s", "r/s"}, {"l/u", "r/u"}, {"l/n", "r/n"}}}};
    tl::GameObject* go = tl::CreateGameObject("LevelDataManager");
    // Kept inactive while its fields are filled, so the manager has its theme and tables when it
    // is switched on.
    go->SetActive(false);
    level = go->AddComponent<LevelDataManager>();
    level->themeData = {theme};
    // The weights add up to 20. The NONE row comes first with weight 0, so it wins only a draw of
    // 0.
    level->powerUpObjects = {{PowerUpType::NONE, "", 0},
                             {PowerUpType::MAGNET, "p/magnet", 5},
                             {PowerUpType::SHIELD, "p/shield", 5},
                             {PowerUpType::MULTIPIER, "p/multi", 5},
                             {PowerUpType::FLY_BOARD, "p/fly", 5}};
    level->collectableObjects = {{CollectableType::NONE, "", 0},
                                 {CollectableType::XP, "p/xp", 3},
                                 {CollectableType::Energy, "p/energy", 3},
                                 {CollectableType::PUZZLE, "p/letter", 4}};
    go->SetActive(true);
    Frames(1);
    // Must be set before the scene event, which draws the word for the run.
    random.values = {0.f};  // the run's word
    level->OnGameSceneEvent(ScreenLoadEnum::Game);
  }
  // The energy bar test points the hub at a bar owned by the fixture, so the pointer must go
  // before the bar does.
  ~LevelDataManagerTest() override { hub->stuntSelection.Clear(); }

  void StartMoving() { level->OnIntroReleased(); }

  ThemeData* theme = nullptr;
  LevelDataManager* level = nullptr;
};

TEST_F(LevelDataManagerTest, HandOutClocksRunOnlyWhileTheWorldMoves) {
  EXPECT_EQ(level->GetPowerUpData().powerUpType, PowerUpType::NONE) << "nothing before the intro ends";
  // Longer than the 12.6 s that are enough later on, so a clock running in the intro would show
  // here.
  Seconds(20.f);
  EXPECT_FALSE(level->_canSpawnPowerUp) << "the clock stood still in the intro";
  StartMoving();
  Seconds(6.f);
  GameManager::InWaveZoneEvent.Raise(true);  // the stunt wait holds the clock
  surfer.stunt = Stunt::CARVE;
  Seconds(10.f);
  EXPECT_EQ(level->ObstacleMovmentCase(), M::WAIT_FOR_STUNT);
  // The wait lasts as long as the surfer's stunt does, and only then does its half second begin.
  surfer.stunt = Stunt::NONE;
  Seconds(0.4f);
  EXPECT_EQ(level->ObstacleMovmentCase(), M::WAIT_FOR_STUNT) << "0.5 s after the stunt ends";
  Seconds(0.2f);
  EXPECT_EQ(level->ObstacleMovmentCase(), M::MOVING);
  // The moving time so far is 6 s before the stunt, 0.1 s after the wait let go (0.6 s less 0.5 s)
  // and these 6 s: 12.1 s in all.
  Seconds(6.f);
  EXPECT_FALSE(level->_canSpawnPowerUp) << "12.1 s of MOVING time";
  EXPECT_FALSE(level->_canSpawnCollect);
  Seconds(0.5f);
  EXPECT_TRUE(level->_canSpawnPowerUp) << "12.6 s of MOVING time";
  EXPECT_TRUE(level->_canSpawnCollect);
}

// A draw adds up the weights row by row, and the first row whose sum reaches the draw wins. With
// three rows the sums are 0, 5 and 10, so 5 falls to MAGNET and 6 to SHIELD. Four rows are open at
// 60 s and all five at 75 s, which gives the upper ends 15 and 20.
TEST_F(LevelDataManagerTest, PowerUpDrawsWalkTheEarlyRowsAndRestartTheClock) {
  StartMoving();
  struct Case {
    float rideTime;
    int draw;
    PowerUpType expected;
    const char* asked;
  } cases[] = {
      {0.f, 0, PowerUpType::NONE, "int 0..10"},     // row 0 wins a draw of 0: nothing handed out
      {0.f, 5, PowerUpType::MAGNET, "int 0..10"},   // a weight equal to the draw wins
      {0.f, 6, PowerUpType::SHIELD, "int 0..10"},
      {0.f, 9, PowerUpType::SHIELD, "int 0..10"},   // 60 % of 5 rows: three rows eligible at the start
      {60.f, 14, PowerUpType::MULTIPIER, "int 0..15"},  // one more row every 15 s of ride time
      {75.f, 19, PowerUpType::FLY_BOARD, "int 0..20"},
  };
  for (const auto& c : cases) {
    hub->inGameRideTime = c.rideTime;
    // Opens the gate by hand instead of waiting for the clock.
    level->_canSpawnPowerUp = true;
    random.asked.clear();
    random.values = {static_cast<float>(c.draw)};
    EXPECT_EQ(level->GetPowerUpData().powerUpType, c.expected) << c.draw;
    EXPECT_EQ(random.asked, std::vector<std::string>{c.asked});
    // Checked for the NONE result too: a draw that hands out nothing still uses up the chance.
    EXPECT_FALSE(level->_canSpawnPowerUp);
    EXPECT_EQ(level->_maxPowerUpTimer, 20.f);
  }
  random.asked.clear();
  EXPECT_EQ(level->GetPowerUpData().powerUpType, PowerUpType::NONE) << "no second draw until the clock runs";
  // No range was asked for, so the closed gate stopped the call before any draw.
  EXPECT_TRUE(random.asked.empty());
}

TEST_F(LevelDataManagerTest, EnergyRowsLeaveForTheRunAndLettersStopAfterTheWord) {
  StartMoving();
  hub->canSpawnEnergy = false;
  // Opens the gate, scripts one value and forgets earlier requests, so that the recorded range
  // belongs to this draw alone.
  auto draw = [&](int r) {
    level->_canSpawnCollect = true;
    random.asked.clear();
    random.values = {static_cast<float>(r)};
    return level->GetCollectableData().collectableType;
  };
  // The draw starts at 1: XP takes 1..3, the letter 4..7 once Energy is gone.
  EXPECT_EQ(draw(1), CollectableType::XP);
  EXPECT_EQ(random.asked, std::vector<std::string>{"int 1..7"});
  EXPECT_EQ(draw(4), CollectableType::PUZZLE);
  hub->canSpawnEnergy = true;
  // This draw tells the two cases apart: with Energy back the sums would be 3, 6 and 10, and a 6
  // would fall to Energy.
  EXPECT_EQ(draw(6), CollectableType::PUZZLE) << "Energy rows do not come back in the same run";
  EXPECT_EQ(random.asked, std::vector<std::string>{"int 1..7"});

  level->SetCurrentCollectable(CollectableType::PUZZLE, 0);
  level->SetCurrentCollectable(CollectableType::PUZZLE, 0);  // a second pickup of the same letter
  // The same letter picked up twice counts once, so the next one wanted is the U at index 1.
  EXPECT_EQ(level->CurrentWordCollectIdx(), 1);
  EXPECT_EQ(level->GetCollectableWordData().displaySpriteKey, "l/u");
  level->SetCurrentCollectable(CollectableType::PUZZLE, 1);
  level->SetCurrentCollectable(CollectableType::PUZZLE, 2);
  EXPECT_EQ(level->CurrentWordCollectIdx(), 3);
  // These values lie beyond the 1..3 that remain, so no row may win them.
  for (int r : {4, 5, 6}) EXPECT_EQ(draw(r), CollectableType::NONE) << r;
  EXPECT_EQ(random.asked, std::vector<std::string>{"int 1..3"}) << "the letter rows are gone";

  level->SetCurrentCollectable(CollectableType::XP);
  EXPECT_EQ(hub->InGameXPGained, 10);
}

TEST_F(LevelDataManagerTest, TheEnergyBarGrowsEvery250UnitsUntilFull) {
  hub->stuntSelection.Set(&bar);
  hub->playerSpeed = 10.f;
  StartMoving();
  // At 10 units a second this makes 255 units, just past the first step at 250; the next 25 s
  // reach 505, past the second at 500.
  Seconds(25.5f);
  Seconds(25.f);
  EXPECT_EQ(log, (std::vector<std::string>{"bar 0.10", "bar 0.20"}));
  bar.bar = 1.f;
  Frames(1);
  EXPECT_EQ(level->_DistanceCovered, 0.f) << "a full bar does not count";
  bar.bar = 0.4f;
  level->OnStuntButtonClick();
  // The distance is worked back from the bar: 0.4 is four steps of 0.1, so 4 x 250 = 1000, and the
  // next step is due at 1250.
  EXPECT_FLOAT_EQ(level->_DistanceCovered, 1000.f);
  EXPECT_FLOAT_EQ(level->_Target, 1250.f);
}

TEST_F(LevelDataManagerTest, PowerUpsEndAtTheirExpiry) {
  StartMoving();
  // One duration for each kind of power-up: the shield below lasts 8 s and the multiplier 3 s.
  hub->powerupCoolDownTime = {5, 8, 3, 8};
  GameManager::OnPowerUpCollectEvent.Raise(PowerUpType::SHIELD);
  EXPECT_TRUE(hub->hasShield);
  EXPECT_EQ(level->_maxPowerUpTimer, 25.f);
  // Stops just short of the 8 s; the 0.2 s that follow carry it past the end.
  Seconds(7.9f);
  EXPECT_TRUE(hub->hasShield);
  Seconds(0.2f);
  EXPECT_FALSE(hub->hasShield);
  EXPECT_EQ(level->CurrentPowerUp(), PowerUpType::NONE);
  // The expiry opens the gate itself, without a further wait on the clock.
  EXPECT_TRUE(level->_canSpawnPowerUp) << "the next part may draw at once";
  GameManager::OnPowerUpCollectEvent.Raise(PowerUpType::MULTIPIER);
  EXPECT_EQ(hub->InGameScoreBonusMul, 2);
  Seconds(3.1f);
  EXPECT_EQ(hub->InGameScoreBonusMul, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"surfer shield on", "surfer shield off"}));
}

TEST_F(LevelDataManagerTest, ARefusedFlyBoardLaysNoCourseAndTheEndReturnsOnce) {
  StartMoving();
  surfer.acceptFlyBoard = false;
  GameManager::OnPowerUpCollectEvent.Raise(PowerUpType::FLY_BOARD);
  EXPECT_FALSE(hub->hasFlyBoard);

  // Set by hand, because the refused board left the world moving and there is no course to end.
  level->ChangeMovement(M::WAIT_FOR_POWERUP, C::FlyBoardCourse);
  GameManager::OnPowerUpCollectEvent.Raise(PowerUpType::NONE);
  Seconds(1.f);
  GameManager::OnPowerUpCollectEvent.Raise(PowerUpType::NONE);  // the course's end, seen again
  // 2.1 s after the first end. Had the second event restarted the wait, the return would come only
  // 3 s after the first.
  Seconds(1.1f);
  EXPECT_EQ(level->ObstacleMovmentCase(), M::MOVING) << "2 s after the first end";
  GameManager::InWaveZoneEvent.Raise(true);
  // The surfer has no stunt, so this wait ends by itself after half a second.
  Seconds(1.f);
  EXPECT_EQ(level->ObstacleMovmentCase(), M::MOVING) << "no second pending return";
}

// Goes through three cases in one run: a stunt during a boss wait, a wipe-out during a stunt wait,
// and a stunt while a tutorial is in charge.
TEST_F(LevelDataManagerTest, TheStuntWaitNeitherInterruptsAnotherWaitNorEndsInTheTutorial) {
  StartMoving();
  level->ChangeMovement(M::WAIT_FOR_BOSS, C::BossStopped);
  GameManager::AirStuntEvent.Raise(true);
  Seconds(1.f);
  EXPECT_EQ(level->ObstacleMovmentCase(), M::WAIT_FOR_BOSS);
  level->ChangeMovement(M::MOVING, C::BossEnded);

  GameManager::AirStuntEvent.Raise(true);
  level->ChangeMovement(M::WAIT_FOR_RESPAWN, C::WipeOut);  // a wipe-out during the stunt wait
  // Long enough for the stunt's half second to run out, which must not lift the respawn wait.
  Seconds(1.f);
  EXPECT_EQ(level->ObstacleMovmentCase(), M::WAIT_FOR_RESPAWN) << "only the continue leaves it";

  level->ChangeMovement(M::MOVING, C::Continued);
  hub->isOnBoarding = true;
  // A local object that the hub only points to, so it is cleared from the hub before this test
  // returns.
  struct Tutorial : ITutorial {} tutorial;
  hub->tutorialManager.Set(&tutorial);
  GameManager::AirStuntEvent.Raise(true);
  // Far more than the half second that ends the wait outside the tutorial.
  Seconds(3.f);
  EXPECT_EQ(level->ObstacleMovmentCase(), M::WAIT_FOR_STUNT) << "the tutorial moves the world itself";
  hub->tutorialManager.Clear();
}

// The onboarding flag alone does not hand over control; without a tutorial object the usual timers
// must apply, or nothing would release the world.
TEST_F(LevelDataManagerTest, InTheTutorialWithNoTutorialYetTheWorldMovesAsOutsideIt) {
  hub->isOnBoarding = true;
  // Starts the 5 s countdown, which the next two steps check at 4.9 s and 5.1 s.
  GameManager::OnPlayerStateEvent.Raise(PlayerState::SURF);
  Seconds(4.9f);
  EXPECT_EQ(level->ObstacleMovmentCase(), M::WAIT_FOR_INTRO);
  Seconds(0.2f);
  EXPECT_EQ(level->ObstacleMovmentCase(), M::MOVING) << "5 s after the surfer is let go";
  GameManager::AirStuntEvent.Raise(true);
  Seconds(0.6f);
  EXPECT_EQ(level->ObstacleMovmentCase(), M::MOVING) << "the stunt wait ends by itself";
}

TEST_F(LevelDataManagerTest, RunSubscriptionsAreAddedOnceAndRemovedOnLeaving) {
  // Taken after the constructor has already entered the game scene, so the run's own listener is
  // included in the count.
  const auto before = GameManager::OnUpdateEvent.ListenerCount();
  level->OnGameSceneEvent(ScreenLoadEnum::Game);
  EXPECT_EQ(GameManager::OnUpdateEvent.ListenerCount(), before);
  level->OnGameSceneEvent(ScreenLoadEnum::MainMenu);
  // Exactly one listener goes, so those added by others stay subscribed.
  EXPECT_EQ(GameManager::OnUpdateEvent.ListenerCount(), before - 1);
  EXPECT_EQ(level->ObstacleMovmentCase(), M::WAIT_FOR_INTRO);
}

}  // namespace
