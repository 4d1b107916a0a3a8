// The in-wave tricks from the zone to the surf state: the rise bands and the saw tooth, the curve
// tricks and their popups, the lean tricks ended by their own animation, the tube ride's score, its
// end and its catch, and the obstacle rules of the state.
#include <gtest/gtest.h>

#include "engine/core/clock.hpp"
#include "game/player/in_wave_state.hpp"
#include "game/player/player_state_factory.hpp"
#include "game/player/stunt_curves.hpp"
#include "game/player/surf_state.hpp"
#include "tests/game/player/player_test_support.hpp"

namespace {

using Band = InWaveState::RiseBand;

TEST(InWaveRules, TheRiseBandsGoByTheSurfersHeightAtEntry) {
  struct Row {
    float y;
    Band carve, bottom;
  };
  for (const Row& r : {Row{0.f, {1.9f, 1.9f, 2.1f}, {1.9f, 1.9f, 2.1f}}, Row{-0.84f, {1.9f, 1.9f, 2.1f}, {1.9f, 1.9f, 2.1f}},
                       Row{-0.85f, {2.2f, 2.2f, 2.5f}, {2.25f, 2.25f, 2.5f}}, Row{-1.2f, {2.2f, 2.2f, 2.5f}, {2.25f, 2.25f, 2.5f}},
                       Row{-1.55f, {2.2f, 2.2f, 2.5f}, {2.25f, 2.25f, 2.5f}}, Row{-1.56f, {2.5f, 2.5f, 2.9f}, {2.6f, 2.6f, 2.9f}}}) {
    SCOPED_TRACE("y " + std::to_string(r.y));
    const Band c = InWaveState::CarveBand(r.y), b = InWaveState::BottomTurnBand(r.y);
    EXPECT_EQ(std::tie(c.offsetSpeed, c.posSpeed, c.offsetLimit), std::tie(r.carve.offsetSpeed, r.carve.posSpeed, r.carve.offsetLimit));
    EXPECT_EQ(std::tie(b.offsetSpeed, b.posSpeed, b.offsetLimit), std::tie(r.bottom.offsetSpeed, r.bottom.posSpeed, r.bottom.offsetLimit));
  }
}

TEST(InWaveRules, TheRiseIsASawToothAndTheTubePaysWholeSeconds) {
  const Band band{2.f, 2.f, 2.5f};
  std::vector<float> offsets;
  float offset = 0.f;
  for (int i = 0; i < 4; ++i) offsets.push_back(offset = InWaveState::RiseOffset(offset, 0.5f, band));
  EXPECT_EQ(offsets, (std::vector<float>{1.f, 2.f, -2.5f, -1.5f}));  // past the limit it drops to −limit

  struct Row {
    float seconds;
    int score;
  };
  for (const Row& r : {Row{0.f, 0}, Row{0.99f, 0}, Row{1.f, 100}, Row{3.9f, 300}, Row{5.f, 500}, Row{7.f, 500}}) {
    EXPECT_EQ(InWaveState::TubeScore(100, r.seconds), r.score) << r.seconds;
  }
}

class InWave : public tl::testing::SurferFixture {
 protected:
  // The player's settings pick the side on the first frame; the tests pick it after.
  InWave() { Frames(1); }
  ~InWave() override { GameManager::TubeRideEvent.RemoveAllListeners(); }

  void Make(int direction = 1) {
    MakeSurfer(direction);
    auto* curves = surferObject->AddComponent<StuntCurves>();
    curves->carveYCurve.keys = {{0.f, 0.f}, {0.5f, 30.f}, {1.f, 0.f}};
    curves->t60RotYCurve.keys = {{0.f, 0.f}, {1.f, 360.f}};
    zone = tl::CreateGameObject("Zone");
    zone->SetTag("InWaveZone");
    zoneCol = zone->AddComponent<tl::BoxCollider2D>();
    Enter(machine->factory().Surf());
    hub->hasCollision = false;
  }

  /// Books `stunt`, rides 1.5 s in the zone and the 0.2 s after it, and forgets what happened.
  void RideIntoTheZone(Stunt stunt, float y = -1.f) {
    physics->SetPosition({1.5f, y});
    machine->OnStuntCollected(static_cast<int>(stunt));
    machine->OnTriggerEnter2D(zoneCol);
    Seconds(1.75f);
    ASSERT_EQ(machine->CurrentPlayerState(), PlayerState::INWAVESTATE);
    machine->OnTriggerExit2D(zoneCol);
    log.clear();
  }

  InWaveState& state() { return machine->factory().InWave(); }

  tl::GameObject* zone = nullptr;
  tl::BoxCollider2D* zoneCol = nullptr;
};

TEST_F(InWave, ACarveRisesInSlowMotionPaysOnceAndGoesBackToSurfing) {
  Make();
  RideIntoTheZone(Stunt::CARVE, -1.2f);
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), 0.8f);
  EXPECT_FLOAT_EQ(state().carve.offsetLimit, 2.5f);  // entered at −1.2: the middle band
  float lowest = 10.f, highest = -10.f;
  while (machine->CurrentPlayerState() == PlayerState::INWAVESTATE) {
    Frames(1);
    const float y = surferObject->transform()->position().y;
    lowest = std::min(lowest, y);
    highest = std::max(highest, y);
    ASSERT_LT(tl::Time::time(), 60.f);
  }
  EXPECT_GT(highest, -1.2f);  // the rise lifts the surfer
  EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::SURF);
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), 1.f);
  const tl::testing::Lines popups = [&] {
    tl::testing::Lines out;
    for (const auto& l : log) {
      if (l.rfind("popup", 0) == 0 || l.rfind("mission", 0) == 0 || l == "selector completed") out.push_back(l);
    }
    return out;
  }();
  EXPECT_EQ(popups, (tl::testing::Lines{"popup CARVE 100", "mission 4 2 102", "selector completed"}));
  EXPECT_EQ(machine->savedStunt, Stunt::NONE);
  EXPECT_EQ(machine->CustomStunt(), Stunt::NONE);
}

TEST_F(InWave, A360SpinNamesItselfWithTheDegreeSign) {
  Make();
  RideIntoTheZone(Stunt::THREE60);
  Seconds(2.5f);
  EXPECT_TRUE(Logged("popup 360\u00b0 spin 350"));
  EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::SURF);
}

TEST_F(InWave, ANoseRideLeansWithTheSideAndEndsWithItsOwnAnimation) {
  for (int d : {1, -1}) {
    SCOPED_TRACE("direction " + std::to_string(d));
    Make(d);
    playerAnim.state = "Surf";
    playerAnim.normalizedTime = 0.97f;  // the state it came from, near its end: not the trick's
    RideIntoTheZone(Stunt::NOSERIDE);
    float fullest = 0.f;
    for (int i = 0; i < 600; ++i) {
      Frames(1);
      fullest = d > 0 ? std::min(fullest, state()._zRot) : std::max(fullest, state()._zRot);
    }
    ASSERT_EQ(machine->CurrentPlayerState(), PlayerState::INWAVESTATE);
    EXPECT_GT(std::abs(fullest), 19.5f);  // leaned all the way, toward −20 × direction
    EXPECT_LT(std::abs(fullest), 20.5f);
    EXPECT_EQ(fullest > 0.f, d < 0);
    EXPECT_FLOAT_EQ(state().zRotationLimit, 0.f);  // and was let back up once

    playerAnim.state = "Stunt5";
    playerAnim.normalizedTime = 0.5f;
    Frames(2);
    EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::INWAVESTATE);
    playerAnim.normalizedTime = 0.95f;
    Frames(1);
    EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::SURF);
    EXPECT_TRUE(Logged("popup NOSERIDE 400"));
    tl::Destroy(surferObject);
    Frames(1);
  }
}

TEST_F(InWave, ATubeRideScoresItsWholeSecondsInsideAndEndsAfter975Seconds) {
  Make();
  RideIntoTheZone(Stunt::TUBERIDE, -2.f);
  machine->joystickOverride = 1.f;  // held up: the surfer stays clear of the bottom
  std::vector<Stunt> waves;
  auto sub = GameManager::OnStuntCollectEvent.Subscribe([&](Stunt s) { waves.push_back(s); });
  const float entered = tl::Time::time() - 0.05f;
  GameManager::TubeRideEvent.Raise(true);
  Seconds(3.9f);
  GameManager::TubeRideEvent.Raise(false);
  EXPECT_EQ(state().score, 300);
  Seconds(6.4f - 3.9f);
  EXPECT_TRUE(waves.empty());
  Seconds(0.2f);
  EXPECT_EQ(waves, std::vector<Stunt>{Stunt::NONE});  // 6.5 s after the first frame in the water
  while (machine->CurrentPlayerState() == PlayerState::INWAVESTATE) {
    Frames(1);
    ASSERT_LT(tl::Time::time() - entered, 11.f);
  }
  EXPECT_NEAR(tl::Time::time() - entered, 9.75f, 0.1f);
  EXPECT_TRUE(Logged("player trigger IsTubeRideEnd"));
  EXPECT_TRUE(Logged("popup TUBERIDE 300"));
  EXPECT_TRUE(Logged("mission 4 9 102"));
  EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::SURF);
  EXPECT_EQ(waves, std::vector<Stunt>{Stunt::NONE});
}

TEST_F(InWave, ACaughtTubeFallsPaysWhatItScoredAndLeavesTheButtonsReadyForAContinue) {
  Make();
  RideIntoTheZone(Stunt::TUBERIDE, -2.f);
  machine->joystickOverride = 1.f;
  std::vector<Stunt> waves;
  auto sub = GameManager::OnStuntCollectEvent.Subscribe([&](Stunt s) { waves.push_back(s); });
  GameManager::TubeRideEvent.Raise(true);
  Seconds(2.5f);
  physics->SetPosition({1.5f, -3.9f});  // pulled down into the lip
  Frames(3);
  EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::FALL);
  EXPECT_EQ(waves, std::vector<Stunt>{Stunt::NONE});
  EXPECT_TRUE(Logged("popup TUBERIDE 200"));
  EXPECT_TRUE(Logged("selector completed"));
  for (const auto& l : log) EXPECT_NE(l.rfind("mission", 0), 0u) << l;  // a caught tube is not a done stunt
  EXPECT_EQ(machine->savedStunt, Stunt::NONE);
  EXPECT_EQ(machine->CustomStunt(), Stunt::NONE);

  // The continue resumes surfing; the ride's timers died with it.
  machine->ResetCharacterOnRespawn();
  EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::SURF);
  log.clear();
  Seconds(9.f);
  EXPECT_FALSE(Logged("player trigger IsTubeRideEnd"));
  EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::SURF);
  EXPECT_EQ(waves, std::vector<Stunt>{Stunt::NONE});
  // And the next booking goes through.
  machine->OnStuntCollected(static_cast<int>(Stunt::THREE60));
  EXPECT_TRUE(machine->isInWaveStuntCollected);
}

TEST_F(InWave, ATubeRiderStoppedByItsOwnPushIsNotCaughtButOneStandingStillIs) {
  Make();
  RideIntoTheZone(Stunt::TUBERIDE, 0.2f);
  machine->joystickOverride = 1.f;
  // At the top the state pushes down by 1.25 × the impulse: from this speed it lands on exactly 0.
  physics->v = {0.f, 0.45f * 1.25f};
  Frames(2);
  EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::INWAVESTATE);
  // A body that comes into a step stopped is stuck in the lip.
  physics->SetPosition({1.5f, -2.f});
  machine->joystickOverride = 0.f;
  physics->v = {0.f, 0.f};
  machine->FixedUpdate();
  EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::FALL);
}

TEST_F(InWave, AShieldTakesTheHitAndTheObstacleStaysSolidWithoutOneTheTrickFallsThroughItsExit) {
  Make();
  RideIntoTheZone(Stunt::CARVE);
  Hit hit = MakeObstacle("Obstacle");
  hub->hasShield = true;
  Frames(1);
  machine->OnCollisionEnter2D(hit.collision);
  EXPECT_FALSE(hub->hasShield);
  EXPECT_TRUE(Logged("shield bool Status false"));
  EXPECT_TRUE(Logged("hud shield off"));
  EXPECT_FALSE(hit.collider->isTrigger());
  EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::INWAVESTATE);

  Frames(1);
  Hit second = MakeObstacle("Obstacle", "Second");
  machine->OnCollisionEnter2D(second.collision);
  EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::FALL);
  EXPECT_TRUE(Logged("mission 4 2 102"));
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), 1.f);
}

}  // namespace
