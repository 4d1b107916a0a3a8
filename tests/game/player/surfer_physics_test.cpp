// The surfer on Box2D: a scripted hold on a plain wave (water bounds over a sea floor), land sections
// and a skate ramp that scroll past the pinned surfer.
#include <gtest/gtest.h>

#include "engine/physics/physics_world_2d.hpp"
#include "engine/physics/rigidbody_2d.hpp"
#include "game/player/bounds_check.hpp"
#include "game/player/player_state_factory.hpp"
#include "game/player/run_state.hpp"
#include "game/player/stunt_state.hpp"
#include "game/player/surf_state.hpp"
#include "tests/game/player/player_test_support.hpp"

namespace {

constexpr int kGroundLayer = 8;
constexpr float kWaterTop = 3.f, kFloorTop = -5.f;

class SurferOnBox2D : public tl::testing::SurferFixture {
 protected:
  /// The plain wave: water from the floor up to y 3, and the floor at y −5.
  void MakeWave() {
    tl::GameObject* water = tl::CreateGameObject("WaterBounds");
    water->transform()->SetPosition({0.f, (kWaterTop + kFloorTop) / 2.f, 0.f});
    auto* box = water->AddComponent<tl::BoxCollider2D>();
    box->SetSize({20.f, kWaterTop - kFloorTop});
    box->SetIsTrigger(true);
    water->AddComponent<BoundsCheck>();
    bounds = water;
    tl::GameObject* floor = tl::CreateGameObject("Floor");
    floor->transform()->SetPosition({0.f, kFloorTop - 0.5f, 0.f});
    floor->AddComponent<tl::BoxCollider2D>()->SetSize({40.f, 1.f});
  }

  /// The surfer with its body, land box and water box, resting on the floor, already surfing.
  void MakeRealSurfer(float y = kFloorTop + 0.6f) {
    surferObject = tl::CreateGameObject("Surfer");
    surferObject->SetTag("Player");
    surferObject->transform()->SetPosition({0.f, y, 0.f});
    surferObject->SetActive(false);
    surferObject->AddComponent<tl::Rigidbody2D>();
    machine = surferObject->AddComponent<PlayerStateMachine>();
    tl::GameObject* land = tl::CreateGameObject("LandCol", surferObject->transform());
    land->SetTag("Player");
    auto* landBox = land->AddComponent<tl::BoxCollider2D>();
    landBox->SetSize({0.5f, 1.2f});
    tl::GameObject* waterCol = tl::CreateGameObject("WaterCol", surferObject->transform());
    waterCol->SetTag("Player");
    auto* waterBox = waterCol->AddComponent<tl::BoxCollider2D>();
    waterBox->SetSize({0.6f, 1.1f});
    machine->landCol = landBox;
    machine->waterCol = waterBox;
    machine->landMaskLayer = 1u << kGroundLayer;
    machine->bounds = bounds;
    machine->characterTransform = tl::CreateGameObject("Holder", surferObject->transform())->transform();
    machine->SetAnimator(SurferAnim::Player, &playerAnim);
    machine->useJoystickOverride = true;
    surferObject->SetActive(true);
    Frames(1);
    Enter(machine->factory().Surf());
    machine->playerRB().SetKinematic(false);  // as the intro's release does
  }

  tl::GameObject* MakeGround(const std::string& tag, glm::vec2 centre, glm::vec2 size, float angle = 0.f) {
    tl::GameObject* go = tl::CreateGameObject(tag);
    go->SetTag(tag);
    go->SetLayer(kGroundLayer);
    go->transform()->SetPosition({centre.x, centre.y, 0.f});
    go->transform()->SetEulerAngles({0.f, 0.f, angle});
    go->AddComponent<tl::BoxCollider2D>()->SetSize(size);
    return go;
  }

  tl::GameObject* MakeTrigger(const std::string& tag, tl::GameObject* parent, glm::vec2 local, glm::vec2 size) {
    tl::GameObject* go = tl::CreateGameObject(tag, parent->transform());
    go->SetTag(tag);
    go->transform()->SetLocalPosition({local.x, local.y, 0.f});
    auto* box = go->AddComponent<tl::BoxCollider2D>();
    box->SetSize(size);
    box->SetIsTrigger(true);
    return go;
  }

  /// Frames until `done`, scrolling `scrolling` (if any) toward −x at `speed`; false after `limit` s.
  bool Until(const std::function<bool()>& done, float limit, tl::GameObject* scrolling = nullptr, float speed = 10.f) {
    for (int i = 0; i < static_cast<int>(limit * 60.f); ++i) {
      if (scrolling) {
        glm::vec3 p = scrolling->transform()->position();
        scrolling->transform()->SetPosition({p.x - speed * kFrame, p.y, p.z});
      }
      Frames(1);
      if (done()) return true;
    }
    return false;
  }

  PlayerState state() const { return machine->CurrentPlayerState(); }

  tl::GameObject* bounds = nullptr;
};

TEST_F(SurferOnBox2D, HoldingFromRestClimbsAndTakesOffFastIntoAnAerial) {
  MakeWave();
  MakeRealSurfer();
  Frames(30);  // settled on the floor
  ASSERT_EQ(state(), PlayerState::SURF);
  machine->joystickOverride = 1.f;
  ASSERT_TRUE(Until([&] { return state() == PlayerState::STUNT; }, 5.f));
  auto& stunt = machine->factory().Stunt();
  EXPECT_GT(stunt.rbVelocity, 13.f);
  EXPECT_EQ(stunt.stunt, Stunt::AERIAL);
  // Falls back into the water and pays the aerial.
  machine->joystickOverride = 0.f;
  ASSERT_TRUE(Until([&] { return state() == PlayerState::SURF; }, 5.f));
  EXPECT_TRUE(Logged("popup AERIAL 20"));
  // x never moved: the world scrolls, the surfer stays.
  EXPECT_FLOAT_EQ(surferObject->transform()->position().x, 0.f);
}

TEST_F(SurferOnBox2D, AShortHoldGivesAMediumJump) {
  MakeWave();
  MakeRealSurfer(-0.5f);
  machine->joystickOverride = 1.f;
  ASSERT_TRUE(Until([&] { return state() == PlayerState::STUNT; }, 5.f));
  auto& stunt = machine->factory().Stunt();
  EXPECT_GE(stunt.rbVelocity, 7.f);
  EXPECT_LT(stunt.rbVelocity, 13.f);
  EXPECT_EQ(stunt.stunt, Stunt::MEDIUMJUMP);
  machine->joystickOverride = 0.f;
  ASSERT_TRUE(Until([&] { return state() == PlayerState::SURF; }, 5.f));
  EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](auto& l) { return l.rfind("popup", 0) == 0; }));
}

TEST_F(SurferOnBox2D, ALandSectionIsRunAndLeftOnReEnteringTheWater) {
  MakeWave();
  MakeRealSurfer(0.f);
  // A beach whose top lies just under the surfer, ending in a "LandEnd" trigger 6 units on.
  tl::GameObject* beach = MakeGround("Land", {2.f, -1.1f}, {10.f, 1.f});
  MakeTrigger("LandEnd", beach, {5.5f, 1.f}, {0.4f, 2.f});
  ASSERT_TRUE(Until([&] { return state() == PlayerState::RUN; }, 2.f, beach, 1.f));
  EXPECT_FALSE(bounds->activeSelf());
  Frames(10);
  EXPECT_EQ(state(), PlayerState::RUN);  // out of the water now that the bounds are off
  machine->joystickOverride = 1.f;       // a tap on land jumps
  Frames(2);
  EXPECT_TRUE(machine->factory().Run().isJumping);
  machine->joystickOverride = 0.f;
  ASSERT_TRUE(Until([&] { return state() == PlayerState::SURF; }, 4.f, beach, 4.f));
  EXPECT_TRUE(bounds->activeSelf());
  EXPECT_TRUE(machine->InWater());
}

TEST_F(SurferOnBox2D, ASkateRampSlidesTheSurferDownAndBackIntoTheWater) {
  MakeWave();
  MakeRealSurfer(2.5f);
  // A ramp high on the left and low on the right: as it scrolls left its lower part comes under the
  // surfer. Its end trigger stands a unit past the low end, where the ground ray no longer finds it.
  tl::GameObject* ramp = MakeGround("Skid", {3.f, 0.2f}, {10.f, 0.4f}, -12.f);
  MakeTrigger("RampEnd", ramp, {6.f, 0.f}, {0.4f, 4.f});
  ASSERT_TRUE(Until([&] { return state() == PlayerState::SKID; }, 2.f, ramp, 1.f));
  const float yOnRamp = surferObject->transform()->position().y;
  Until([] { return false; }, 0.4f, ramp, 4.f);
  EXPECT_EQ(state(), PlayerState::SKID);
  EXPECT_LT(surferObject->transform()->position().y, yOnRamp - 0.1f);  // slid down as the ramp passed
  ASSERT_TRUE(Until([&] { return state() == PlayerState::SURF; }, 4.f, ramp, 4.f));
}

}  // namespace
