/*
 * Exercises a pool that clones a template on request and takes the copy back for later use. A copy
 * goes from GetNextObjectFor to its user, returns through Finish to the idle parent, and comes out
 * again reset. The fixture gives each test one pool, a separate idle parent and one template, so
 * the tests differ only in what happens between those two calls.
 */
#include <gtest/gtest.h>

#include "engine/core/transform.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/frame/pool_manager.hpp"
#include "tests/game/frame/frame_test_support.hpp"

namespace {

// A pick-up as the run has them: collectable again after each reset.
struct TestPickup : BasePoolable {
  bool collectable = false;
  int resets = 0;
  void ResetOnPool() override {
    BasePoolable::ResetOnPool();
    collectable = true;
    ++resets;
  }
};
TL_REGISTER_COMPONENT(TestPickup);

class PoolManagerTest : public tl::testing::LobbyFixture {
 protected:
  PoolManagerTest() {
    tl::GameObject* go = tl::CreateGameObject("Pools");
    pool = go->AddComponent<PoolManager>();
    // Idle copies hang under this object and active ones under the pool itself, so a copy's parent
    // shows which state it is in.
    pool->poolParent = tl::CreateGameObject("Idle")->transform();
    tl::GameObject* t = tl::CreateGameObject("Coin");
    // A scale other than 1 lets the first test tell the template's scale from a plain default
    // after reuse.
    t->transform()->SetLocalScale({2.f, 2.f, 2.f});
    prefab = t->AddComponent<TestPickup>();
  }
  PoolManager* pool = nullptr;
  TestPickup* prefab = nullptr;
};

TEST_F(PoolManagerTest, HandsOutNewCopiesUntilOneIsFinishedThenReusesItReset) {
  EXPECT_EQ(PoolManager::instance, pool);
  auto* a = static_cast<TestPickup*>(pool->GetNextObjectFor(prefab));
  auto* b = static_cast<TestPickup*>(pool->GetNextObjectFor(prefab));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(a, prefab);
  EXPECT_EQ(a->transform()->parent(), pool->transform());
  EXPECT_EQ(a->instanceId, b->instanceId);

  // Spoils each piece of state that reuse must put back: position to 0, scale from 0.1 to 2,
  // collectable to true.
  a->transform()->SetLocalPosition({5.f, 1.f, 0.f});
  a->transform()->SetLocalScale({0.1f, 0.1f, 0.1f});
  a->collectable = false;
  a->Finish();
  EXPECT_FALSE(a->gameObject()->activeSelf());
  EXPECT_EQ(a->transform()->parent(), pool->GetPoolParent());

  auto* again = static_cast<TestPickup*>(pool->GetNextObjectFor(prefab));
  EXPECT_EQ(again, a);
  EXPECT_TRUE(again->gameObject()->activeSelf());
  EXPECT_TRUE(again->collectable);
  EXPECT_EQ(again->transform()->localPosition(), glm::vec3(0.f));
  EXPECT_EQ(again->transform()->localScale(), glm::vec3(2.f));  // the scale stored when it was made
}

TEST_F(PoolManagerTest, ACopyFinishedTwiceIsHandedOutOnce) {
  BasePoolable* a = pool->GetNextObjectFor(prefab);
  a->Finish();
  // If this second call queued the copy again, both requests below would return it and two users
  // would share one object.
  a->Finish();
  BasePoolable* first = pool->GetNextObjectFor(prefab);
  BasePoolable* second = pool->GetNextObjectFor(prefab);
  EXPECT_EQ(first, a);
  EXPECT_NE(second, a);
}

TEST_F(PoolManagerTest, EachTemplateHasItsOwnQueue) {
  TestPickup* other = tl::CreateGameObject("Magnet")->AddComponent<TestPickup>();
  BasePoolable* coin = pool->GetNextObjectFor(prefab);
  coin->Finish();
  BasePoolable* magnet = pool->GetNextObjectFor(other);
  EXPECT_NE(magnet, coin);
  EXPECT_NE(magnet->instanceId, coin->instanceId);
  // Searching from position 0 makes this a prefix test, so a suffix on the clone's name does no
  // harm.
  EXPECT_EQ(magnet->gameObject()->name().rfind("Magnet", 0), 0u);
}

TEST_F(PoolManagerTest, ACopyDestroyedWhileIdleIsSkipped) {
  BasePoolable* a = pool->GetNextObjectFor(prefab);
  a->Finish();
  tl::Destroy(a->gameObject());
  // Lets the destruction take effect, so the next request meets a queue entry whose object is
  // gone; a must not be dereferenced from here on.
  engine.Tick();
  BasePoolable* b = pool->GetNextObjectFor(prefab);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->gameObject()->activeSelf());
}

}  // namespace
