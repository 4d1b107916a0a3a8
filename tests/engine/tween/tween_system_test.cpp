/*
 * Tests tweens running inside a live engine rather than on a manager that is stepped by hand. The
 * fixture loads a scene, creates one object and attaches the tween system, so ticking the engine
 * is what moves the tweens. The tests cover the transform shortcuts, the effect of time scale, the
 * place of tweens within a frame, and what happens to a tween when its object is destroyed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/tween/transform_tweens.hpp"
#include "engine/tween/tween_system.hpp"

namespace {

using namespace tl;

// The tween system is built from the engine and so is declared after it, which also means it is
// destroyed first. A scene is loaded before the object is created.
class EngineTweens : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.scenes().RegisterScene("Lobby", 0, nullptr);
    engine.scenes().LoadScene("Lobby");
    go = CreateGameObject("Box");
    t = go->transform();
  }
  void TearDown() override { engine.Shutdown(); }

  Engine engine;
  TweenSystem tweens{engine};
  GameObject* go = nullptr;
  Transform* t = nullptr;
};

TEST_F(EngineTweens, ShortcutsDriveTheTransformToTheirEnd) {
  struct Case {
    const char* name;
    std::function<Tween(Transform*)> start;
    std::function<glm::vec3(Transform*)> read;
    glm::vec3 expected;
  };
  const Case cases[] = {
      {"move", [](Transform* x) { return DOMove(x, {1, 2, 3}, 0.5f); }, [](Transform* x) { return x->position(); },
       {1, 2, 3}},
      {"local move", [](Transform* x) { return DOLocalMove(x, {4, 0, 0}, 0.5f); },
       [](Transform* x) { return x->localPosition(); }, {4, 0, 0}},
      {"scale", [](Transform* x) { return DOScale(x, 2.f, 0.5f); }, [](Transform* x) { return x->localScale(); },
       {2, 2, 2}},
      {"local rotate", [](Transform* x) { return DOLocalRotate(x, {0, 0, 90}, 0.5f); },
       [](Transform* x) { return x->localEulerAngles(); }, {0, 0, 90}},
      {"punch scale", [](Transform* x) { return DOPunchScale(x, glm::vec3{0.1f}, 0.2f, 10, 0.1f); },
       [](Transform* x) { return x->localScale(); }, {1, 1, 1}},
      {"shake", [](Transform* x) { return DOShakePosition(x, 0.2f, {1, 1, 0}); },
       [](Transform* x) { return x->localPosition(); }, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one transform, so it is reset to a neutral state before each of them.
    t->SetLocalPosition({0, 0, 0});
    t->SetLocalScale({1, 1, 1});
    t->SetLocalEulerAngles({0, 0, 0});
    Tween tween = c.start(t);
    // At 1/60 s per frame, 40 frames are about 0.67 s, longer than the longest case at 0.5 s.
    // Punch and shake are expected back where they began.
    engine.TickFrames(40);
    const glm::vec3 v = c.read(t);
    EXPECT_NEAR(v.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(v.y, c.expected.y, 1e-3f);
    EXPECT_NEAR(v.z, c.expected.z, 1e-3f);
    EXPECT_FALSE(tween.IsActive());
  }
}

TEST_F(EngineTweens, UnscaledTweensRunAtTimeScaleZeroAndScaledOnesWait) {
  GameObject* other = CreateGameObject("Other");
  DOLocalMove(t, {1, 0, 0}, 0.5f).SetUnscaled();
  DOLocalMove(other->transform(), {1, 0, 0}, 0.5f);
  Time::SetTimeScale(0.f);
  engine.TickFrames(40);
  EXPECT_FLOAT_EQ(t->localPosition().x, 1.f);
  EXPECT_FLOAT_EQ(other->transform()->localPosition().x, 0.f);
  // Time scale is static state, so it is put back to keep later tests from standing still.
  Time::SetTimeScale(1.f);
}

// Records the x position seen in each phase of a frame; comparing the two lists shows when the
// tween moved the object.
struct Watcher : Component {
  std::vector<float> inUpdate, inLate;
  void Update() override { inUpdate.push_back(transform()->localPosition().x); }
  void LateUpdate() override { inLate.push_back(transform()->localPosition().x); }
};

TEST_F(EngineTweens, TweensAdvanceAfterUpdateAndBeforeLateUpdate) {
  auto* w = go->AddComponent<Watcher>();
  // This frame fills entry 0 of both lists before any tween exists, so entries 1 and 2 belong to
  // the tweened frames.
  engine.Tick();  // Start
  DOLocalMove(t, {1, 0, 0}, 1.f).SetEase(Ease::Linear);
  engine.TickFrames(2);
  ASSERT_EQ(w->inLate.size(), 3u);
  // In the first tweened frame Update still sees 0, while LateUpdate already sees one frame of
  // movement, 1/60.
  EXPECT_FLOAT_EQ(w->inUpdate[1], 0.f);
  EXPECT_NEAR(w->inLate[1], 1.f / 60.f, 1e-4f);
  // Nothing moves the object between one frame's LateUpdate and the next frame's Update.
  EXPECT_NEAR(w->inUpdate[2], w->inLate[1], 1e-6f);
}

TEST_F(EngineTweens, ATweenOnADestroyedObjectDiesQuietlyAndDOKillStopsByComponent) {
  int callbacks = 0;
  Tween tween = DOScale(t, 3.f, 1.f).OnComplete([&] { ++callbacks; }).OnKill([&] { ++callbacks; });
  engine.TickFrames(5);
  Destroy(go);
  // 90 frames are 1.5 s, past the tween's 1 s, so a completion callback would have had time to
  // fire. OnKill must stay silent as well.
  engine.TickFrames(90);
  EXPECT_FALSE(tween.IsActive());
  EXPECT_EQ(callbacks, 0);

  GameObject* box = CreateGameObject("Box2");
  Tween a = DOLocalMove(box->transform(), {5, 0, 0}, 1.f);
  Tween b = DOScale(box->transform(), 2.f, 1.f);
  // The transform identifies both tweens, and the return value tells how many were stopped.
  EXPECT_EQ(DOKill(box->transform()), 2);
  EXPECT_FALSE(a.IsActive() || b.IsActive());
}

}  // namespace
