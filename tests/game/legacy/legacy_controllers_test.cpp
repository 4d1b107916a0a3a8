// The legacy surfer controllers on the engine's 2D physics, one physics step per frame, and the
// tilt display.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/collider_2d.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/physics/rigidbody_2d.hpp"
#include "engine/platform/recording_log_sink.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "game/legacy/gyro_test.hpp"
#include "game/legacy/legacy_motion.hpp"
#include "game/legacy/movement_mechanics.hpp"
#include "game/legacy/player_movement.hpp"
#include "game/scenery/bg_scroll.hpp"

namespace {

// Ticking by exactly the fixed interval makes Steps(n) run n physics steps, so an expected speed
// change is simply acceleration × n × kStep.
constexpr float kStep = tl::Clock::kDefaultFixedDeltaTime;
constexpr float kGravity = -10.f;

class LegacyControllers : public ::testing::Test {
 protected:
  LegacyControllers() {
    engine.SetService<tl::Input>(&input);
    engine.scenes().RegisterScene("Game", 1, nullptr);
    engine.scenes().LoadScene("Game");
    // The expected accelerations below are multiples of this gravity, so it is set here rather
    // than left to the engine's default.
    tl::Physics2D::SetGravity({0, kGravity});
  }
  ~LegacyControllers() override { engine.Shutdown(); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine.Tick(kStep);
  }
  /// A surfer body of 1 kg that only our forces move (no gravity of its own), with a character.
  tl::GameObject* Surfer(const std::string& name) {
    tl::GameObject* go = tl::CreateGameObject(name);
    // The object comes back inactive: the caller wires the controller's fields first and then
    // activates it, so start-up code finds them filled.
    go->SetActive(false);
    auto* body = go->AddComponent<tl::Rigidbody2D>();
    body->SetMass(1.f);
    body->SetGravityScale(0.f);
    body->SetFixedRotation(true);
    go->AddComponent<tl::BoxCollider2D>()->SetSize({0.4f, 0.4f});
    tl::CreateGameObject("Character", go->transform());
    return go;
  }
  // The box is 0.5 high and centred on the given point. At y 0 its top is at 0.25, and a surfer's
  // 0.4 box rests on it with its centre near 0.45.
  tl::GameObject* Ground(const std::string& tag, glm::vec2 at, bool trigger = false) {
    tl::GameObject* go = tl::CreateGameObject(tag + "Ground");
    go->SetTag(tag);
    go->transform()->SetPosition({at.x, at.y, 0});
    auto* box = go->AddComponent<tl::BoxCollider2D>();
    box->SetSize({20, 0.5f});
    box->SetIsTrigger(trigger);
    return go;
  }
  // Expects an object from Surfer, whose body, box and "Character" child are looked up here; the
  // name must match the one used there.
  PlayerMovement* WirePlayerMovement(tl::GameObject* go) {
    auto* pm = go->AddComponent<PlayerMovement>();
    pm->rb = go->GetComponent<tl::Rigidbody2D>();
    pm->character = go->transform()->Find("Character");
    pm->groundCollider = go->GetComponent<tl::BoxCollider2D>();
    return pm;
  }

  // Declared before the engine so that it is destroyed after it: the engine holds a pointer to
  // this service.
  tl::Input input;
  tl::Engine engine;
};

struct ForceCase {
  std::string name;
  bool press;
  bool canSurf;
  float acceleration;  // world units/s², along up
};

// Each case compares the speed gained over 25 steps with acceleration × time. Held, that is 20 ×
// 0.5 s = 10 units/s; the other two cases scale gravity by the controller's own factors.
TEST_F(LegacyControllers, InTheWaterThePlayerMovementClimbsWhileHeldAndSinksWhenLetGoOrOffTheWave) {
  const ForceCase cases[] = {
      {"held", true, true, 20.f},
      {"let go", false, true, kGravity * PlayerMovement::kLetGoGravity},
      {"off the wave", true, false, kGravity * PlayerMovement::kNoSurfGravity},
  };
  for (const ForceCase& c : cases) {
    SCOPED_TRACE(c.name);
    tl::GameObject* go = Surfer("Surfer " + c.name);
    go->transform()->SetPosition({0, 50, 0});
    PlayerMovement* pm = WirePlayerMovement(go);
    go->SetActive(true);
    engine.Tick(kStep);  // Start sets the attitude targets and the released state
    EXPECT_EQ(pm->response, PlayerMovement::Response::Release);
    EXPECT_EQ(pm->currentSurfaceTag, "SurfBounds");
    pm->canSurf = c.canSurf;
    if (c.press) pm->Pressed();
    // Read after the start-up tick and the press, so that only the 25 measured steps count towards
    // the difference.
    const float v0 = go->GetComponent<tl::Rigidbody2D>()->velocity().y;
    Steps(25);
    EXPECT_NEAR(go->GetComponent<tl::Rigidbody2D>()->velocity().y - v0, c.acceleration * 25 * kStep, 1e-3f);
    // The next case puts its surfer at the same point, so this one is switched off to keep the two
    // boxes from colliding.
    go->SetActive(false);
  }
}

// The stabilisation time shows which phase is active: a press sets it to st, a release to
// kReleaseStabilisation.
TEST_F(LegacyControllers, APressNotesTheAttitudeAndAReleaseTiltsTheCharacterDown) {
  tl::GameObject* go = Surfer("Surfer");
  PlayerMovement* pm = WirePlayerMovement(go);
  go->SetActive(true);
  engine.Tick(kStep);
  pm->Pressed();
  EXPECT_FLOAT_EQ(pm->stabilizationDur, pm->st);
  // Holding for 30 steps builds the upward speed that Released then notes; an immediate release
  // would have almost none to record.
  Steps(30);
  pm->Released();
  EXPECT_GT(pm->notedVelocityY(), 1.f) << "the climb's speed is noted at the release";
  EXPECT_FLOAT_EQ(pm->stabilizationDur, PlayerMovement::kReleaseStabilisation);
  EXPECT_EQ(pm->bottomMove.z, 350.f);
  Steps(60);
  // Falling faster than 1 unit/s, the pose leans past the released tilt's pitch.
  const glm::vec3 angles = pm->character->localEulerAngles();
  EXPECT_NE(angles, glm::vec3(0.f));
}

TEST_F(LegacyControllers, TheGroundRayPutsThePlayerOnLandWhereATapJumpsOnce) {
  tl::GameObject* go = Surfer("Surfer");
  // The surfer's bottom edge starts at 0.4, which is 0.15 above the ground's top at 0.25, so it
  // begins close to the land without touching it.
  go->transform()->SetPosition({0, 0.6f, 0});
  PlayerMovement* pm = WirePlayerMovement(go);
  tl::GameObject* board = tl::CreateGameObject("Board", go->transform());
  pm->board = board->transform();
  pm->boardLandPosition = {0, -0.2f, 0};
  pm->jumpThrust = 4.f;
  Ground("Land", {0, 0});
  go->SetActive(true);
  Steps(2);
  EXPECT_EQ(pm->playerIn, PlayerMovement::PlayerIn::Land);
  EXPECT_TRUE(pm->inGround);
  // Landing moves the board to boardLandPosition in the surfer's own space, wherever the surfer
  // stands in the world.
  EXPECT_EQ(board->transform()->localPosition(), glm::vec3(0, -0.2f, 0));
  pm->Pressed();
  EXPECT_TRUE(pm->canJump);
  // On a 1 kg body an impulse of 4 adds 4 units/s within one step. Comparing with the speed just
  // before removes whatever the body already had.
  const float before = go->GetComponent<tl::Rigidbody2D>()->velocity().y;
  engine.Tick(kStep);
  EXPECT_NEAR(go->GetComponent<tl::Rigidbody2D>()->velocity().y - before, 4.f, 1e-3f) << "one impulse of jumpThrust";
  EXPECT_FALSE(pm->canJump);
  Steps(5);
  EXPECT_LT(go->GetComponent<tl::Rigidbody2D>()->velocity().y, 4.f) << "no second jump while held";
}

TEST_F(LegacyControllers, AnObstacleMakesThePlayerFallOnceEasesTheBackgroundAndAsksForTheResultScreen) {
  tl::GameObject* go = Surfer("Surfer");
  PlayerMovement* pm = WirePlayerMovement(go);
  tl::GameObject* bg = tl::CreateGameObject("Background");
  auto* scroll = bg->AddComponent<BGScroll>();
  scroll->speed = 2.f;
  pm->bgScroll = scroll;
  tl::GameObject* rock = tl::CreateGameObject("Rock");
  rock->SetTag("Obstacle");
  // Both boxes are 0.4 wide, so the rock's left edge at 0.15 already overlaps the surfer's right
  // edge at 0.2 and contact comes within the first steps.
  rock->transform()->SetPosition({0.35f, 0, 0});
  rock->AddComponent<tl::BoxCollider2D>()->SetSize({0.4f, 0.4f});
  go->SetActive(true);
  go->GetComponent<tl::Rigidbody2D>()->SetVelocity({2, 0});
  tl::RecordingLogSink log;
  Steps(3);
  ASSERT_EQ(pm->playerIn, PlayerMovement::PlayerIn::Fall);
  EXPECT_TRUE(go->GetComponent<tl::BoxCollider2D>()->isTrigger()) << "the ground no longer holds the player";
  Steps(25);  // 0.5 s of easing at 8 units/s reaches 0 from 2
  EXPECT_EQ(scroll->speed, 0.f);
  // 28 steps have run since the start, so this brings the total to 149, one short of the 150 that
  // make 3 s. The five steps that follow cross the mark.
  Steps(150 - 28 - 1);
  EXPECT_FALSE(log.Contains("result screen", tl::LogLevel::Warn)) << "not before 3 s";
  Steps(5);
  // Without a screen navigator it says so once instead of failing silently.
  int warnings = 0;
  // Each matching line adds one, so a warning repeated on later frames would raise the count above
  // 1.
  for (const auto& line : log.lines) warnings += line.message.find("result screen") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

TEST_F(LegacyControllers, MovementMechanicsEntersAndLeavesTheWaveByItsBoundsAndJumpsOnlyAfterALetGo) {
  tl::GameObject* go = Surfer("Surfer");
  go->transform()->SetPosition({0, 3, 0});
  auto* mm = go->AddComponent<MovementMechanics>();
  mm->rb = go->GetComponent<tl::Rigidbody2D>();
  mm->character = go->transform()->Find("Character");
  mm->thrustValue = 10.f;
  mm->playerCurPos = MovementMechanics::PlayerCurPos::Air;
  // A trigger reports the overlap without holding the body up, so the surfer can sink into the
  // bounds and climb out again.
  Ground("Bounds", {0, 0}, true);
  go->SetActive(true);
  // The bottom edge falls 2.55 units, from 2.8 to 0.25. At 12 units/s² that takes about 0.65 s, or
  // 33 steps, so 40 leave a margin.
  Steps(40);  // falls at 1.2 g in the air until the bounds catch it
  EXPECT_EQ(mm->playerCurPos, MovementMechanics::PlayerCurPos::Water);

  mm->Tap();
  Steps(100);  // climbs out of the bounds
  EXPECT_EQ(mm->playerCurPos, MovementMechanics::PlayerCurPos::Air);
}

TEST_F(LegacyControllers, OnLandMovementMechanicsJumpsOncePerPress) {
  tl::GameObject* go = Surfer("Surfer");
  go->transform()->SetPosition({0, 0.5f, 0});
  auto* mm = go->AddComponent<MovementMechanics>();
  mm->rb = go->GetComponent<tl::Rigidbody2D>();
  mm->thrustValue = 1.f;
  mm->playerCurPos = MovementMechanics::PlayerCurPos::Air;
  Ground("Land", {0, 0});
  go->SetActive(true);
  // The surfer starts 0.05 above the ground, and 30 steps give it time to touch down and change
  // from Air to Land.
  Steps(30);
  ASSERT_EQ(mm->playerCurPos, MovementMechanics::PlayerCurPos::Land);
  mm->Tap();
  engine.Tick(kStep);
  const float jump = go->GetComponent<tl::Rigidbody2D>()->velocity().y;
  // A force acting for one step adds force × step ÷ mass: 25 × 1 × 0.02 ÷ 1 = 0.5 units/s.
  EXPECT_NEAR(jump, 25.f * kStep, 1e-3f) << "25 × thrust as a force for one step";
  EXPECT_FALSE(mm->canJump);
  engine.Tick(kStep);
  EXPECT_LE(go->GetComponent<tl::Rigidbody2D>()->velocity().y, jump) << "held: no second jump";
  // Only letting go re-arms the jump: canJump stayed false while the press was held and is true
  // one tick after the release.
  mm->Release();
  engine.Tick(kStep);
  EXPECT_TRUE(mm->canJump);
  // Tapping is refused in the air.
  mm->playerCurPos = MovementMechanics::PlayerCurPos::Air;
  mm->Tap();
  EXPECT_FALSE(mm->isPressed);
}

struct TiltCase {
  glm::vec3 acceleration;
  float smoothed;  // accelCurrent after this frame
};

// The cases are one sequence, because each result is the mean of the previous value and the
// normalised x: (0 + 1) / 2 = 0.5, (0.5 + 1) / 2 = 0.75, (0.75 − 0.6) / 2 = 0.075. Reordering them
// changes every later expectation.
TEST_F(LegacyControllers, TheTiltDisplayFollowsHalfOfEachNewSidewaysReading) {
  tl::GameObject* label = tl::CreateGameObject("Tilt");
  auto* rect = static_cast<tl::RectTransform*>(label->ReplaceTransform(std::make_unique<tl::RectTransform>()));
  // The height of 7 is there to be kept: the display may write only x, at 10 units per unit of
  // smoothed tilt.
  rect->SetAnchoredPosition({0, 7});
  auto* text = label->AddComponent<tl::Text>();
  auto* gyro = label->AddComponent<GYroTest>();
  gyro->gyroTxt = text;
  const TiltCase cases[] = {
      {{0, 0, -1}, 0.f},           // flat
      {{1, 0, 0}, 0.5f},           // on its side: 1 after normalising
      {{3, 0, 0}, 0.75f},          // the size of the reading does not matter
      {{-0.6f, 0, -0.8f}, 0.075f}, // tilted the other way
      {{0, 0, 0}, 0.0375f},        // no reading
  };
  for (const TiltCase& c : cases) {
    input.SetAcceleration(c.acceleration);
    engine.Tick(1.f / 60.f);
    EXPECT_NEAR(gyro->accelCurrent, c.smoothed, 1e-5f);
    EXPECT_NEAR(rect->anchoredPosition().x, 10.f * c.smoothed, 1e-4f);
    EXPECT_EQ(rect->anchoredPosition().y, 7.f);
  }
}

// A quarter of the way lies midway between the keys 0 and 90, hence 45. An empty curve reads 0,
// and times outside the keys take the nearest end's value. The angle result is not wrapped, so
// halfway from 350 to 10 is 360 rather than 0.
TEST(LegacyMotion, CurvesReadLinearlyAndHoldTheirEnds) {
  const LegacyCurve curve{{{0.f, 0.f}, {0.5f, 90.f}, {1.f, 0.f}}};
  EXPECT_EQ(LegacyCurve{}.Evaluate(0.3f), 0.f);
  EXPECT_FLOAT_EQ(curve.Evaluate(-1.f), 0.f);
  EXPECT_FLOAT_EQ(curve.Evaluate(0.25f), 45.f);
  EXPECT_FLOAT_EQ(curve.Evaluate(0.75f), 45.f);
  EXPECT_FLOAT_EQ(curve.Evaluate(2.f), 0.f);
  // Angles take the short way: from 350° towards 10° passes 0°, not 180°.
  EXPECT_NEAR(LerpAngles({350, 0, 0}, {10, 0, 0}, 0.5f).x, 360.f, 1e-4f);
}

}  // namespace
