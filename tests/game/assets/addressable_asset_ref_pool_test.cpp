/*
 * Checks a pool that fills itself asynchronously with inactive instances of one prefab, lends them
 * out and takes them back. The fixture writes a small content folder, starts the asset system on
 * it and builds pools on inactive objects, so activation starts the fill with the settings in
 * place. The tests then tick the engine until the pool reports ready and follow instances through
 * Take and Return. They also cover the static lookup by asset reference, and what is released when
 * a pool is disabled, destroyed or cut short.
 */
#include "game/assets/addressable_asset_ref_pool.hpp"

#include <gtest/gtest.h>

#include "engine/platform/recording_log_sink.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "game/assets/addressable_manager.hpp"
#include "tests/engine/assets/asset_test_support.hpp"

namespace {

using namespace tl::assettest;

const tl::AssetReference kCoin{"pool/coin"};

/// A start on a local content folder holding one prefab (placed at (1, 2, 0) in its parent), with
/// the asset gateway in the scene.
class PoolTest : public ::testing::Test {
 protected:
  // The running test's name picks the folder, so the tests of this fixture do not share content or
  // data.
  PoolTest() : root(TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name())), start(root / "data") {
    ContentFolder content(root / "content");
    content.Add("run_pickups", PrefabEntry(kCoin.runtimeKey, {{"name", "Coin"}, {"position", {1, 2, 0}}}));
    content.Write();
    tl::AssetSystemConfig config;
    config.builtinCatalogPath = (content.root / "catalog.json").string();
    config.localContentFolder = content.root.string();
    start.assets->InitializeAsync(config);
    tl::CreateGameObject("Gateway")->AddComponent<AddressableManager>();
    idle = tl::CreateGameObject("Idle")->transform();
    // Off the origin, so that local and world positions of a parked instance differ and a mix-up
    // between them shows.
    idle->SetPosition({10, 0, 0});
  }

  /// A pool that is enabled (and starts filling) once everything is set.
  AddressableAssetRefPool* MakePool(const tl::AssetReference& reference, int count, const std::string& name = "Pool") {
    tl::GameObject* go = tl::CreateGameObject(name);
    // Adding the component to an active object would enable the pool before its reference, count
    // and parent are set.
    go->SetActive(false);
    auto* pool = go->AddComponent<AddressableAssetRefPool>();
    pool->assetReferenceToInstantiate = reference;
    pool->elementCount = count;
    pool->parentGO = idle;
    go->SetActive(true);
    return pool;
  }
  bool Ready(AddressableAssetRefPool* pool) {
    return start.Until([pool] { return pool->IsReady(); });
  }
  // Copies the pool's idle list in its own order; a pool without a list, as after disabling, gives
  // an empty vector.
  std::vector<tl::GameObject*> Idle(const AddressableAssetRefPool* pool) const {
    std::vector<tl::GameObject*> out;
    if (pool->pool) {
      for (const auto& ref : *pool->pool) out.push_back(ref.Get());
    }
    return out;
  }

  // Declared before start because the constructor builds start from root, and members are
  // initialised in declaration order.
  fs::path root;
  Start start;
  tl::Transform* idle = nullptr;
};

TEST_F(PoolTest, ADocumentsPoolFillsInTurnUnderItsParentAndLendsNothingUntilReady) {
  const nlohmann::json doc = {
      {"name", "RunPools"},
      {"children",
       {{{"name", "Parked"}, {"position", {10, 0, 0}}},
        {{"name", "Coins"},
         {"components",
          {{{"type", "AddressableAssetRefPool"},
            {"elementCount", 3},
            {"assetReferenceToInstantiate", kCoin.runtimeKey},
            {"parentGO", {{"ref", "Parked"}}}}}}}}}};
  std::vector<std::string> errors;
  tl::GameObject* made = tl::Instantiate(doc, nullptr, &errors);
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(errors.empty()) << errors.front();
  auto* pool = made->transform()->Find("Coins")->gameObject()->GetComponent<AddressableAssetRefPool>();
  tl::Transform* parked = made->transform()->Find("Parked");
  EXPECT_EQ(AddressableAssetRefPool::GetPool(kCoin), pool);
  EXPECT_FALSE(pool->IsReady());

  // Instances come one at a time; while the fill runs none is lent, even with some already made.
  ASSERT_TRUE(start.Until([&] { return Idle(pool).size() == 1; }));
  EXPECT_FALSE(pool->IsReady());
  // One instance is already idle at this point, so the null comes from the unfinished fill and not
  // from an empty list.
  EXPECT_EQ(pool->Take(nullptr), nullptr);
  ASSERT_TRUE(Ready(pool));
  const auto instances = Idle(pool);
  ASSERT_EQ(instances.size(), 3u);
  for (tl::GameObject* instance : instances) {
    EXPECT_FALSE(instance->activeSelf());
    EXPECT_EQ(instance->transform()->parent(), parked);
    // Parked stands at (10, 0, 0) and the prefab at (1, 2, 0) within it, which adds up to (11, 2,
    // 0).
    EXPECT_EQ(instance->transform()->position(), glm::vec3(11, 2, 0));  // the prefab's placement is local
  }

  tl::Transform* hud = tl::CreateGameObject("Hud")->transform();
  hud->SetPosition({0, -5, 0});
  tl::GameObject* lent = pool->Take(hud);
  // Instances are lent from the back of the idle list.
  ASSERT_EQ(lent, instances.back());
  EXPECT_TRUE(lent->activeInHierarchy());
  EXPECT_EQ(lent->transform()->parent(), hud);
  // The new parent is at (0, -5, 0), yet the local position is still the prefab's own: lending
  // moves the instance along with its parent.
  EXPECT_EQ(lent->transform()->localPosition(), glm::vec3(1, 2, 0));
  EXPECT_NE(pool->Take(hud), nullptr);
  EXPECT_NE(pool->Take(hud), nullptr);
  EXPECT_EQ(pool->Take(hud), nullptr);  // all three lent
}

TEST_F(PoolTest, ReturnParksTheInstanceUnderTheParentKeepingItsWorldPositionOnce) {
  AddressableAssetRefPool* pool = MakePool(kCoin, 2);
  ASSERT_TRUE(Ready(pool));
  tl::Transform* lane = tl::CreateGameObject("Lane")->transform();
  lane->SetPosition({-3, 4, 0});
  tl::GameObject* coin = pool->Take(lane);
  ASSERT_NE(coin, nullptr);
  coin->transform()->SetPosition({7, 8, 0});

  pool->Return(coin);
  // The second return must change nothing; otherwise the same coin would be idle twice and could
  // be lent to two borrowers.
  pool->Return(coin);
  EXPECT_FALSE(coin->activeSelf());
  EXPECT_EQ(coin->transform()->parent(), idle);
  // The world position survives the change of parent: with the parent at (10, 0, 0), the coin's
  // local position becomes (-3, 8, 0).
  EXPECT_EQ(coin->transform()->position(), glm::vec3(7, 8, 0));
  EXPECT_EQ(Idle(pool).size(), 2u);
  EXPECT_EQ(pool->Take(lane), coin);  // the last returned goes out first
  EXPECT_NE(pool->Take(lane), nullptr);
  EXPECT_EQ(pool->Take(lane), nullptr);
}

TEST_F(PoolTest, FillsEndReadyWithTheInstancesThatCouldBeMade) {
  struct Case {
    const char* key;
    int count;
    std::size_t idle;
    // True for counts of zero or less, where there is nothing to wait for and the pool is ready
    // straight after activation.
    bool readyAtOnce;
    bool warns;
  };
  const Case cases[] = {
      {"pool/coin", 0, 0, true, false},
      {"pool/coin", -2, 0, true, false},
      {"pool/coin", 2, 2, false, false},
      {"pool/missing", 2, 0, false, true},
      {"../escape", 1, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " x" + std::to_string(c.count));
    // Listening starts before the pool is made, so warnings raised during activation are caught as
    // well.
    tl::RecordingLogSink log;
    AddressableAssetRefPool* pool = MakePool(tl::AssetReference{c.key}, c.count);
    EXPECT_EQ(pool->IsReady(), c.readyAtOnce);
    ASSERT_TRUE(Ready(pool));
    EXPECT_EQ(Idle(pool).size(), c.idle);
    EXPECT_EQ(log.Contains("AddressableAssetRefPool: " + std::string(c.key) + " could not be instantiated"), c.warns);
    // The pool goes before the next case starts, so its instances and registration do not carry
    // over into that case.
    tl::Destroy(pool->gameObject());
    start.engine.TickFrames(2);
  }
  EXPECT_EQ(start.assets->loadedBundleCount(), 0u);  // failed instantiations hold nothing
}

TEST_F(PoolTest, DisablingUnregistersAndReleasesTheIdleInstancesAndEnablingRefills) {
  AddressableAssetRefPool* pool = MakePool(kCoin, 3);
  ASSERT_TRUE(Ready(pool));
  const auto idleNow = Idle(pool);
  // Refs turn false once their object is destroyed, which the raw pointers in idleNow cannot show.
  const std::vector<tl::Ref<tl::GameObject>> before(idleNow.begin(), idleNow.end());
  tl::Ref<tl::GameObject> lent = pool->Take(nullptr);

  pool->SetEnabled(false);
  EXPECT_EQ(AddressableAssetRefPool::GetPool(kCoin), nullptr);
  EXPECT_FALSE(pool->pool.has_value());
  EXPECT_EQ(pool->Take(nullptr), nullptr);
  start.engine.Tick();
  // Entries 0 and 1 were still idle when the pool was disabled; entry 2, the last, is the one lent
  // out.
  EXPECT_FALSE(before[0]);
  EXPECT_FALSE(before[1]);
  EXPECT_TRUE(lent);  // lent out: the borrower's until returned

  pool->Return(lent.Get());  // to a disabled pool: released like the idle ones
  start.engine.Tick();
  EXPECT_FALSE(lent);
  EXPECT_EQ(start.assets->loadedBundleCount(), 0u);

  pool->SetEnabled(true);
  EXPECT_EQ(AddressableAssetRefPool::GetPool(kCoin), pool);
  EXPECT_FALSE(pool->IsReady());
  ASSERT_TRUE(Ready(pool));
  EXPECT_EQ(Idle(pool).size(), 3u);
  for (tl::GameObject* instance : Idle(pool)) EXPECT_NE(instance, nullptr);
}

TEST_F(PoolTest, DeactivatingDuringTheFillCancelsTheInstantiationUnderWay) {
  AddressableAssetRefPool* pool = MakePool(kCoin, 3);
  ASSERT_TRUE(start.Until([&] { return Idle(pool).size() == 1; }));
  pool->gameObject()->SetActive(false);
  // Ready here means that no fill is running, not that instances are available.
  EXPECT_TRUE(pool->IsReady());
  // Gives an instantiation that was not cancelled time to finish and turn up under the parent.
  start.engine.TickFrames(10);
  EXPECT_EQ(idle->childCount(), 0);
  EXPECT_EQ(start.assets->loadedBundleCount(), 0u);

  pool->gameObject()->SetActive(true);
  ASSERT_TRUE(Ready(pool));
  EXPECT_EQ(idle->childCount(), 3);
}

TEST_F(PoolTest, ALaterPoolOfAKeyReplacesTheEarlierOneAndOutlivesItsDisable) {
  AddressableAssetRefPool* first = MakePool(kCoin, 1, "First");
  AddressableAssetRefPool* second = MakePool(kCoin, 1, "Second");
  EXPECT_EQ(AddressableAssetRefPool::GetPool(kCoin), second);
  // Disabling the replaced pool must leave the registration alone, because the key now belongs to
  // the second one.
  first->SetEnabled(false);
  EXPECT_EQ(AddressableAssetRefPool::GetPool(kCoin), second);
  EXPECT_EQ(AddressableAssetRefPool::GetPool(tl::AssetReference{"pool/other"}), nullptr);
  tl::Destroy(second->gameObject());
  start.engine.Tick();
  // The first pool does not get the key back when the second goes.
  EXPECT_EQ(AddressableAssetRefPool::GetPool(kCoin), nullptr);
}

}  // namespace
