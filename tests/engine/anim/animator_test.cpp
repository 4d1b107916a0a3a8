/*
 * Checks an Animator attached to a game object in a running Engine. A two-state controller parsed
 * from JSON switches on an integer parameter, frames are drawn through a binding that writes their
 * key into a string, and a clip event reaches a component on the same object. The fixture builds
 * the scene, the object, its clips, the binding and the controller in SetUp; the tests then set
 * the parameter and let time pass through engine ticks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation_event_receiver.hpp"
#include "engine/anim/animator.hpp"
#include "engine/anim/animator_system.hpp"
#include "engine/anim/sprite_frame_binding.hpp"
#include "engine/anim/sprite_frame_clip.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"

namespace {

using namespace tl;

// The two conditions are complements: 1 leads to Walk and every other value back to Idle, so the
// state always follows the parameter. The event sits at half of the walk clip, so it is due once
// per loop.
constexpr const char* kCrab = R"({
  "parameters": [{"name": "CrabMovement", "type": "int"}],
  "layers": [{"defaultState": "Idle",
    "states": [{"name": "Idle", "clip": "crab_idle"}, {"name": "Walk", "clip": "crab_walk"}],
    "transitions": [
      {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "CrabMovement", "mode": "Equals", "threshold": 1}]},
      {"from": "Walk", "to": "Idle", "conditions": [{"parameter": "CrabMovement", "mode": "NotEqual", "threshold": 1}]}]}],
  "clipEvents": {"crab_walk": [{"function": "Step", "normalizedTime": 0.5, "string": "sand"}]}
})";

struct Feet : Component, AnimationEventReceiver {
  std::vector<std::string> heard;
  void Awake() override {
    OnAnimationEvent("Step", [this](const AnimationEvent& e) { heard.push_back(e.stringParameter); });
  }
};

class AnimatorOnAnObject : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.scenes().RegisterScene("Lobby", 0, nullptr);
    engine.scenes().LoadScene("Lobby");
    auto load = AnimatorController::FromJson(kCrab);
    ASSERT_TRUE(load) << load.message;
    GameObject* go = CreateGameObject("Crab");
    feet = go->AddComponent<Feet>();
    animator = go->AddComponent<Animator>();
    // Clip names must match the "clip" entries of the controller's states. The walk has 2 frames
    // at 2 per second, so one loop lasts 1 s.
    animator->AddClip(std::make_shared<SpriteFrameClip>("crab_idle", std::vector<std::string>{"idle"}, 1.f, true));
    animator->AddClip(
        std::make_shared<SpriteFrameClip>("crab_walk", std::vector<std::string>{"walk0", "walk1"}, 2.f, true));
    animator->SetBinding(std::make_unique<SpriteFrameBinding>([this](const std::string& k) { sprite = k; }));
    animator->SetController(load.controller);
  }
  // Shuts down while every member is still alive. The binding writes to sprite, which is declared
  // after engine and so is destroyed before it.
  void TearDown() override { engine.Shutdown(); }

  Engine engine;
  AnimatorSystem animators{engine};
  Feet* feet = nullptr;
  Animator* animator = nullptr;
  std::string sprite;
};

TEST_F(AnimatorOnAnObject, PlaysEachFrameDrawsSpritesAndSendsEventsToReceivers) {
  engine.Tick();
  EXPECT_EQ(sprite, "idle");
  animator->SetInteger("CrabMovement", 1);
  engine.Tick();
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Walk");
  engine.TickFrames(60 * 3);  // three 1 s loops of the walk
  EXPECT_EQ(feet->heard, (std::vector<std::string>{"sand", "sand", "sand"}));
  // Whole loops end close to a frame change, so the test compares just the prefix that walk0 and
  // walk1 share.
  EXPECT_EQ(sprite.substr(0, 4), "walk");
  animator->SetInteger(Animator::StringToHash("CrabMovement"), 0);
  engine.Tick();
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Idle");
}

TEST_F(AnimatorOnAnObject, DisablingResetsUnlessTheStateIsKept) {
  // Both passes use the same animator. The resetting pass comes first and leaves Idle with the
  // parameter at 0, which is the starting point the second pass needs.
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    animator->keepAnimatorStateOnDisable = keep;
    animator->SetInteger("CrabMovement", 1);
    engine.Tick();
    animator->SetEnabled(false);
    engine.TickFrames(60);  // not advanced while disabled
    animator->SetEnabled(true);
    EXPECT_EQ(animator->GetInteger("CrabMovement"), keep ? 1 : 0);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, keep ? "Walk" : "Idle");
    if (keep) {
      // One frame is about 0.017 of the 1 s walk, so the single tick before disabling stays well
      // below 0.1.
      EXPECT_LT(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.1f);
    }
  }
}

}  // namespace
