// An animator set up from documents: the shipped crab of the main menu, and clips that are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/animator.hpp"
#include "engine/anim/animator_system.hpp"
#include "engine/anim/transform_clip.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/storage/resources.hpp"

namespace {

using namespace tl;

/// How far the object tilted and squashed over some frames.
struct Motion {
  // The minima start high and the maxima low, so the first sample replaces them. Angles are folded
  // to at most 180 either way, well inside the 360 used here.
  float minAngle = 360.f, maxAngle = -360.f, minScaleY = 10.f, maxScaleY = 0.f;
};

class DocumentAnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The service is a plain pointer to a fixture member. It is set before a test instantiates a
    // document, because the controller and clips are named there by resource key.
    engine.SetService<Resources>(&resources);
    engine.scenes().RegisterScene("Lobby", 0, nullptr);
    engine.scenes().LoadScene("Lobby");
  }
  void TearDown() override { engine.Shutdown(); }

  // Ticks first and samples afterwards, so each sample shows the pose that the animator left in
  // that frame. The extremes cover the whole run, including frames spent changing state.
  Motion Watch(Transform& t, int frames) {
    Motion m;
    for (int i = 0; i < frames; ++i) {
      engine.Tick();
      float angle = t.localEulerAngles().z;
      // Euler angles can come back as 0 to 360, where a small tilt to the negative side reads as
      // 350. Folding turns that into -10, so the minimum and maximum describe a swing around zero.
      if (angle > 180.f) angle -= 360.f;
      m.minAngle = std::min(m.minAngle, angle);
      m.maxAngle = std::max(m.maxAngle, angle);
      m.minScaleY = std::min(m.minScaleY, t.localScale().y);
      m.maxScaleY = std::max(m.maxScaleY, t.localScale().y);
    }
    return m;
  }

  // Declared before engine, so it is destroyed after it and the service pointer stays valid for
  // the engine's whole life.
  Resources resources{std::string(TL_SOURCE_DIR) + "/content/resources"};
  Engine engine;
  AnimatorSystem animators{engine};
};

TEST_F(DocumentAnimatorTest, TheMenuCrabScuttlesAndHopsByItsCrabMovement) {
  // The crab as the main menu's document gives it its animator.
  std::vector<std::string> errors;
  GameObject* crab = Instantiate(nlohmann::json::parse(R"({"name": "Crab", "scale": [2, 2, 1], "components": [
      {"type": "DocumentAnimator", "controller": "ui/crab/CrabController",
       "clips": ["ui/crab/crab_scuttle", "ui/crab/crab_hop"]}]})"),
                                 nullptr, &errors);
  // The message is evaluated just when the assertion fails, which means errors has an element and
  // front() is valid.
  ASSERT_TRUE(errors.empty()) << errors.front();
  Animator* animator = crab->GetComponent<Animator>();
  ASSERT_NE(animator, nullptr);

  const Motion scuttle = Watch(*crab->transform(), 60);
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Scuttle");
  EXPECT_LT(scuttle.minAngle, -5.f);
  EXPECT_GT(scuttle.maxAngle, 5.f);
  EXPECT_LT(scuttle.minScaleY, 2.f * 0.95f) << "on top of the scale the crab has";

  animator->SetInteger("CrabMovement", 1);
  const Motion hop = Watch(*crab->transform(), 120);
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Hop");
  // The crab has scale 2, so the limit is 2.2: the hop has to stretch it by more than a tenth of
  // its own height.
  EXPECT_GT(hop.maxScaleY, 2.f * 1.1f);

  animator->SetInteger("CrabMovement", 0);
  // The measured motion is not needed here; the 30 frames give the animator time to return to the
  // first state.
  Watch(*crab->transform(), 30);
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Scuttle");
}

TEST(TransformClip, RefusesMalformedDocumentsAndInterpolatesKeys) {
  const char* bad[] = {
      "[]",
      R"({"keys": [{"time": 0}]})",
      R"({"name": "x", "keys": []})",
      R"({"name": "x", "keys": [{"time": 0.5}, {"time": 0.2}]})",
      R"({"name": "x", "keys": [{"time": 0, "scale": [1]}]})",
      R"({"name": "x", "keys": [{"time": 0, "angle": "left"}]})",
  };
  for (const char* text : bad) {
    // A new string for each document, so a message left by the previous one cannot satisfy the
    // check below.
    std::string error;
    EXPECT_EQ(TransformClip::FromJson(text, &error), nullptr) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  auto clip = TransformClip::FromJson(R"({"name": "w", "loop": true,
      "keys": [{"time": 0, "angle": 0, "scale": [1, 1]}, {"time": 1, "angle": 10, "scale": [2, 0.5]}]})");
  ASSERT_NE(clip, nullptr);
  EXPECT_TRUE(clip->loop());
  EXPECT_FLOAT_EQ(clip->length(), 1.f);
  EXPECT_FLOAT_EQ(clip->At(0.5f).angle, 5.f);
  EXPECT_FLOAT_EQ(clip->At(0.5f).scale.x, 1.5f);
  // Past the last key At holds that key's value, even for a looping clip. Wrapping 2 s back to the
  // start would give a y scale of 1 instead of 0.5.
  EXPECT_FLOAT_EQ(clip->At(2.f).scale.y, 0.5f);
}

}  // namespace
