/*
 * Checks the path from stored keys to a posed body: a channel interpolates its keys, a clip
 * samples its channels into a SkeletonPoseBinding, and the binding blends the samples and writes
 * the joint transforms. The first test works on bare channels, the second on a small hand-made
 * skeleton with one-key clips. The last runs the whole path through an Animator on the generated
 * character and also checks the clip's event.
 */
#include "engine/mesh/skeletal_clip.hpp"

#include <gtest/gtest.h>

#include "engine/anim/animation_event_receiver.hpp"
#include "engine/anim/animator.hpp"
#include "engine/anim/animator_system.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/mesh/gltf_import.hpp"
#include "engine/mesh/skeleton_pose_binding.hpp"
#include "tests/engine/mesh/mesh_test_util.hpp"

namespace tl {
namespace {

// Gives the components in x, y, z, w order, as the channel values hold them; glm's own quaternion
// constructor takes w first.
glm::vec4 Quat(float degrees, glm::vec3 axis) {
  const glm::quat q = glm::angleAxis(glm::radians(degrees), axis);
  return {q.x, q.y, q.z, q.w};
}

TEST(SkeletalClip, ChannelsInterpolateBetweenKeys) {
  struct Case {
    const char* name;
    ChannelPath path;
    ChannelInterpolation interpolation;
    float time;
    glm::vec4 expected;
  };
  // The keys lie at 0, 2 and 4 s. At 0.5 s a quarter of the first span has passed, so x is 4 *
  // 0.25 = 1. At 3 s the second span is half done and y is 2. Times outside the keys give the
  // first or the last value.
  const std::vector<Case> cases = {
      {"translation a quarter in", ChannelPath::Translation, ChannelInterpolation::Linear, 0.5f, {1, 0, 0, 0}},
      {"translation in the second span", ChannelPath::Translation, ChannelInterpolation::Linear, 3.f, {4, 2, 0, 0}},
      {"before the first key", ChannelPath::Translation, ChannelInterpolation::Linear, -1.f, {0, 0, 0, 0}},
      {"after the last key", ChannelPath::Translation, ChannelInterpolation::Linear, 9.f, {4, 4, 0, 0}},
      {"step holds the earlier key", ChannelPath::Translation, ChannelInterpolation::Step, 1.9f, {0, 0, 0, 0}},
      {"rotation halfway turns half the angle", ChannelPath::Rotation, ChannelInterpolation::Linear, 1.f,
       Quat(45, {0, 1, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JointChannel ch;
    ch.path = c.path;
    ch.interpolation = c.interpolation;
    ch.times = {0, 2, 4};
    if (c.path == ChannelPath::Rotation) {
      // The last two rotations are equal, so only the first span turns.
      ch.values = {Quat(0, {0, 1, 0}), Quat(90, {0, 1, 0}), Quat(90, {0, 1, 0})};
    } else {
      ch.values = {{0, 0, 0, 0}, {4, 0, 0, 0}, {4, 4, 0, 0}};
    }
    EXPECT_LT(glm::length(ch.ValueAt(c.time) - c.expected), 1e-5f);
  }
  // Rotations take the short way round, whatever the sign of the stored quaternion.
  JointChannel flip;
  flip.times = {0, 1};
  // A quaternion and its negative are the same rotation, but blending them as stored would go the
  // long way round. The middle must be 20 degrees.
  flip.values = {Quat(10, {0, 0, 1}), -Quat(30, {0, 0, 1})};
  const glm::vec4 mid = flip.ValueAt(0.5f);
  // The absolute value accepts either sign of the result, since both mean the same rotation.
  EXPECT_NEAR(std::abs(glm::dot(mid, Quat(20, {0, 0, 1}))), 1.f, 1e-5f);
}

class PoseBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.scenes().RegisterScene("Lobby", 0, nullptr);
    engine.scenes().LoadScene("Lobby");
    root = CreateGameObject("Root");
    arm = CreateGameObject("Arm", root->transform());
    leg = CreateGameObject("Leg", root->transform());
    // Placed away from the origin so that a binding that reset joints without a channel would be
    // noticed.
    leg->transform()->SetLocalPosition({0, -1, 0});
  }
  void TearDown() override { engine.Shutdown(); }
  // Makes a clip with a single key, which gives the same position at any time, so only the weights
  // decide the blended result.
  static std::shared_ptr<SkeletalClip> Hold(const std::string& joint, glm::vec3 at) {
    JointChannel c;
    c.joint = joint;
    c.path = ChannelPath::Translation;
    c.times = {0};
    c.values = {glm::vec4(at, 0)};
    return std::make_shared<SkeletalClip>("hold", std::vector<JointChannel>{c}, false);
  }

  Engine engine;
  GameObject* root = nullptr;
  GameObject* arm = nullptr;
  GameObject* leg = nullptr;
};

TEST_F(PoseBinding, LayersOverrideByWeightAndStatesInALayerAverage) {
  // One binding serves all cases, so something left over from one case would show in the next. The
  // lone half weight would give 3.5 if it started from the 3 of the case before.
  SkeletonPoseBinding binding(*root->transform());
  struct Sample {
    glm::vec3 at;
    float weight;
  };
  struct Case {
    const char* name;
    std::vector<Sample> samples;
    glm::vec3 expected;
  };
  // Samples are listed from the base upward. In the case with a layer in transition, the two 0.25
  // samples average to 5 and weigh 0.5 together, so x is 1 + (5 - 1) * 0.5 = 3. In the full-layer
  // case the second sample replaces the first; a plain average would give 3, not 5.
  const std::vector<Case> cases = {
      {"one state", {{{2, 0, 0}, 1.f}}, {2, 0, 0}},
      {"a transition within the base layer", {{{0, 0, 0}, 0.25f}, {{4, 0, 0}, 0.75f}}, {3, 0, 0}},
      {"a half-weight layer over the base", {{{1, 0, 0}, 1.f}, {{3, 0, 0}, 0.5f}}, {2, 0, 0}},
      {"a full layer over the base", {{{1, 0, 0}, 1.f}, {{5, 0, 0}, 1.f}}, {5, 0, 0}},
      {"a layer in transition over the base", {{{1, 0, 0}, 1.f}, {{3, 0, 0}, 0.25f}, {{7, 0, 0}, 0.25f}}, {3, 0, 0}},
      // Alone, a half-weight state blends from the rest placement (the origin), not from the last frame.
      {"a lone half weight", {{{4, 0, 0}, 0.5f}}, {2, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    binding.BeginSample();
    // All samples of a frame go between BeginSample and EndSample, in layer order, and the joints
    // are read only after EndSample.
    for (const Sample& s : c.samples) Hold("Arm", s.at)->Sample(0, s.weight, binding);
    binding.EndSample();
    EXPECT_LT(glm::length(arm->transform()->localPosition() - c.expected), 1e-5f);
    EXPECT_EQ(leg->transform()->localPosition(), glm::vec3(0, -1, 0));  // not animated: untouched
  }
  Hold("Nobody", {1, 1, 1})->Sample(0, 1, binding);  // a joint the skeleton lacks is skipped
}

// Registers its handler in Awake. It sits on the same object as the Animator and counts calls, so
// an event raised twice would be noticed.
struct BoardListener : Component, AnimationEventReceiver {
  int placed = 0;
  void Awake() override { OnAnimationEvent("BoardPlaced", [this](const AnimationEvent&) { ++placed; }); }
};

TEST(SkinnedAnimation, TheAnimatorPosesTheBodyAndRaisesTheClipEvents) {
  Engine engine;
  // Declared after the engine it refers to, so it is destroyed first.
  AnimatorSystem animators{engine};
  engine.scenes().RegisterScene("Lobby", 0, nullptr);
  engine.scenes().LoadScene("Lobby");
  const GltfImportResult r = ImportGltf(test::ReadBytes(test::CharacterFile("M_Base_Charac.glb")));
  ASSERT_TRUE(r.ok()) << r.message;
  GameObject* body = InstantiateModel(*r.model);
  auto* listener = body->AddComponent<BoardListener>();
  Animator* animator = body->GetComponent<Animator>();
  ASSERT_NE(animator, nullptr);
  // The clip names must match those in the imported model. The trigger is the only way out of
  // Idle, so the landing starts when the test asks for it.
  auto load = AnimatorController::FromJson(R"({
    "parameters": [{"name": "IsLanding", "type": "trigger"}],
    "layers": [{"defaultState": "Idle",
      "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Landing", "clip": "Landing_01"}],
      "transitions": [{"from": "Idle", "to": "Landing", "conditions": [{"parameter": "IsLanding", "mode": "If"}]}]}]
  })");
  ASSERT_TRUE(load) << load.message;
  animator->SetController(load.controller);

  // How far the arms have turned from the bind pose, at most.
  std::vector<std::pair<Transform*, glm::quat>> arms;
  for (const char* name : {"LeftUpperArm", "RightUpperArm", "LeftLowerArm", "RightLowerArm"}) {
    Transform* t = body->transform()->FindDeep(name);
    ASSERT_NE(t, nullptr);
    // Read before the first tick, while no clip has moved the joints, so these are the bind
    // rotations.
    arms.emplace_back(t, t->localRotation());
  }
  auto turned = [&] {
    float most = 0.f;
    // Undoes the bind rotation and takes the angle that is left, so the result does not depend on
    // how each arm rests.
    for (auto& [t, bind] : arms) most = std::max(most, glm::angle(t->localRotation() * glm::inverse(bind)));
    return most;
  };
  animator->SetTrigger(Animator::StringToHash("IsLanding"));
  engine.TickFrames(30);  // 0.5 s into the landing
  // It is enough that one of the four joints has turned by more than 5 degrees. A body stuck in
  // the bind pose would give about 0.
  EXPECT_GT(turned(), glm::radians(5.f));
  EXPECT_EQ(listener->placed, 0);
  engine.TickFrames(60);  // past 1.4 s
  // 90 frames are 1.5 s, 0.1 s past the event, which must have been raised exactly once.
  EXPECT_EQ(listener->placed, 1);
  engine.Shutdown();
}

}  // namespace
}  // namespace tl
