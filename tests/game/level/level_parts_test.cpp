// The spawner and its parts in a headless game scene, with parts made on the spot instead of loaded.
#include <gtest/gtest.h>

#include <cmath>

#include "game/level/coin_slot.hpp"
#include "game/level/collectable_behaviour.hpp"
#include "game/level/level_assets.hpp"
#include "game/level/level_data_manager.hpp"
#include "game/level/spawn_objects.hpp"
#include "game/level/spawnable_object.hpp"
#include "game/level/spawnable_object_power_up.hpp"
#include "tests/game/level/level_test_support.hpp"

namespace {

using M = MovmentCaseType;

class LevelPartsTest : public tl::testing::WorldFixture {
 protected:
  LevelPartsTest() {
    LevelAssets::InstallFactory([this](std::string key, glm::vec3 position, glm::quat, tl::Transform* parent,
                                       LevelAssets::Done done) { return Make(std::move(key), position, parent, done); });
    tl::GameObject* themeObject = tl::CreateGameObject("Theme");
    theme = themeObject->AddComponent<ThemeData>();
    theme->collectableWords = {{"SUN", {{"l/s", "r/s"}}}};
    tl::GameObject* go = tl::CreateGameObject("LevelDataManager");
    level = go->AddComponent<LevelDataManager>();
    level->themeData = {theme};
    level->powerUpObjects = {{PowerUpType::NONE, "", 0}, {PowerUpType::MAGNET, "pickup/magnet", 5}};
    level->collectableObjects = {{CollectableType::NONE, "", 0}, {CollectableType::XP, "pickup/xp", 5}};
    Frames(1);
    level->OnGameSceneEvent(ScreenLoadEnum::Game);
    holder = tl::CreateGameObject("Parts")->transform();
    start = tl::CreateGameObject("SpawnStart")->transform();
    start->SetPosition({10.f, 0.f, 0.f});
    surfer.player = tl::CreateGameObject("Surfer")->transform();
    hub->playerDirection = 1;
  }
  ~LevelPartsTest() override { LevelAssets::InstallFactory(nullptr); }

  /// A part of 10 units with its end at local X 10; a key starting with "pickup/" makes a pickup,
  /// "slots/" a part with one pickup slot.
  tl::Routine Make(std::string key, glm::vec3 position, tl::Transform* parent, LevelAssets::Done done) {
    tl::GameObject* go = Build(key, position, parent);
    if (done) done(go);
    co_return;
  }

  tl::GameObject* Build(const std::string& key, glm::vec3 position, tl::Transform* parent) {
    made.push_back(key);
    tl::GameObject* go = tl::CreateGameObject(key, parent);
    go->SetActive(false);
    go->transform()->SetPosition(position);
    if (key.starts_with("pickup/")) {
      go->AddComponent<XPCollectable>();
    } else if (key.starts_with("coin")) {
      go->SetTag("Coin");
    } else {
      auto* part = go->AddComponent<SpawnableObject>();
      tl::GameObject* end = tl::CreateGameObject("End", go->transform());
      end->transform()->SetLocalPosition({10.f, 0.f, 0.f});
      part->endTrans = end->transform();
      if (key.starts_with("slots/")) {
        part->powerUpTransArray = {tl::CreateGameObject("Slot", go->transform())->transform()};
      }
      ++partsMade;
    }
    go->SetActive(true);
    return go;
  }

  SpawnObjects* MakeSpawner() {
    theme->spawnableObjects = {{SpawnObjectType::DEFAULT_EASY, {{"easy"}, {0.f, 0.f}}},
                               {SpawnObjectType::DEFAULT, {{"default"}, {0.f, 0.f}}},
                               {SpawnObjectType::MINI_BOSS, {{"mini"}, {0.f, 0.f}}}};
    tl::GameObject* go = tl::CreateGameObject("Spawner");
    go->SetActive(false);
    auto* spawner = go->AddComponent<SpawnObjects>();
    spawner->startSpawnTransPos = start;
    spawner->obstaclesSpawnTransPosNew = holder;
    go->SetActive(true);
    return spawner;
  }

  SpawnableObject* MakePart(float x, const std::string& key = "part") {
    made.clear();
    return Build(key, {x, 0.f, 0.f}, holder)->GetComponent<SpawnableObject>();
  }

  ThemeData* theme = nullptr;
  LevelDataManager* level = nullptr;
  tl::Transform* holder = nullptr;
  tl::Transform* start = nullptr;
  std::vector<std::string> made;
  int partsMade = 0;
};

TEST_F(LevelPartsTest, APartIsReleasedOnlyWhenItsEndIsMoreThan30UnitsBehindThePivot) {
  level->OnIntroReleased();
  tl::Ref<SpawnableObject> near(MakePart(-39.99f));   // end at −29.99
  tl::Ref<SpawnableObject> gone(MakePart(-40.01f));   // end at −30.01
  tl::Ref<SpawnableObject> ahead(MakePart(35.f));     // end 45 ahead
  Frames(2);
  EXPECT_TRUE(near) << "29.99 behind";
  EXPECT_FALSE(gone) << "30.01 behind";
  EXPECT_TRUE(ahead) << "far ahead is never released";
}

TEST_F(LevelPartsTest, WaitingPartsAheadOfTheSpawnStartHoldWhileThoseOnScreenRunOut) {
  MakeSpawner();
  Frames(1);
  hub->playerSpeed = 6.f;
  SpawnableObject* ahead = MakePart(20.f);
  SpawnableObject* onScreen = MakePart(5.f);
  struct Case {
    M movement;
    bool aheadMoves, onScreenMoves;
  } cases[] = {{M::MOVING, true, true},
               {M::WAIT_FOR_STUNT, false, true},
               {M::WAIT_FOR_BOSS, false, true},
               {M::WAIT_FOR_RESPAWN, false, false}};
  for (const auto& c : cases) {
    level->ChangeMovement(M::WAIT_FOR_INTRO, MovementCause::Reset);
    if (c.movement == M::MOVING) level->OnIntroReleased();
    if (c.movement == M::WAIT_FOR_STUNT || c.movement == M::WAIT_FOR_BOSS) {
      level->OnIntroReleased();
      level->ChangeMovement(c.movement,
                            c.movement == M::WAIT_FOR_STUNT ? MovementCause::StuntBegan : MovementCause::BossStopped);
    }
    if (c.movement == M::WAIT_FOR_RESPAWN) level->ChangeMovement(M::WAIT_FOR_RESPAWN, MovementCause::WipeOut);
    const float a = ahead->transform()->position().x, b = onScreen->transform()->position().x;
    Frames(6);
    EXPECT_EQ(ahead->transform()->position().x < a, c.aheadMoves) << static_cast<int>(c.movement);
    EXPECT_EQ(onScreen->transform()->position().x < b, c.onScreenMoves) << static_cast<int>(c.movement);
  }
}

TEST_F(LevelPartsTest, APartWithSlotsTakesOnePickupAndOneWithoutSlotsTakesNoHandOut) {
  level->OnIntroReleased();
  level->_canSpawnPowerUp = true;
  level->_canSpawnCollect = true;
  MakePart(60.f, "plain");
  EXPECT_TRUE(level->_canSpawnPowerUp) << "no slots: the hand-out is not used up";
  random.values = {0.f, 3.f};  // slot 0, power-up draw 3: the magnet
  SpawnableObject* part = MakePart(60.f, "slots/a");
  EXPECT_EQ(made, (std::vector<std::string>{"slots/a", "pickup/magnet"}));
  EXPECT_TRUE(level->_canSpawnCollect) << "a part with a power-up never asks for a collectable";
  ASSERT_NE(part->placedPickup(), nullptr);
}

TEST_F(LevelPartsTest, ThePickupIsTakenOnceWithinRangeAndTheMagnetPullsOnlyCoins) {
  level->OnIntroReleased();
  std::vector<std::string> reports;
  struct Reports : IMissionReports {
    std::vector<std::string>& out;
    explicit Reports(std::vector<std::string>& o) : out(o) {}
    void CheckAndTrack_Common_MissionData(MissionsType t, int id, SubMissionType, int) override {
      out.push_back(std::to_string(static_cast<int>(t)) + "/" + std::to_string(id));
    }
  } missions(reports);
  hub->missionReports.Set(&missions);
  tl::GameObject* xp = tl::CreateGameObject("XP");
  xp->AddComponent<XPCollectable>();
  xp->transform()->SetPosition({0.95f, 0.f, 0.f});
  hub->hasFlyBoard = true;
  Frames(2);
  EXPECT_TRUE(reports.empty()) << "0.95 is beyond the fly board's 0.7";
  hub->hasFlyBoard = false;
  Frames(2);
  EXPECT_EQ(reports, std::vector<std::string>{"1/8"});
  EXPECT_EQ(hub->InGameXPGained, 10);

  tl::GameObject* coin = tl::CreateGameObject("Coin");
  coin->SetTag("Coin");
  coin->AddComponent<CoinPoolable>();
  coin->transform()->SetPosition({9.9f, 0.f, 0.f});
  tl::GameObject* plain = tl::CreateGameObject("Plain");
  plain->AddComponent<EnergyCollectable>();
  plain->transform()->SetPosition({9.9f, 0.f, 0.f});
  hub->hasMagnet = true;
  Frames(1);
  hub->hasMagnet = false;  // the pull goes on after the magnet ends
  Seconds(0.5f);
  EXPECT_EQ(reports, (std::vector<std::string>{"1/8", "1/1"}));
  EXPECT_EQ(hub->InGameCoinsCollected(), 1);
  EXPECT_FLOAT_EQ(plain->transform()->position().x, 9.9f);
  hub->missionReports.Clear();
}

TEST_F(LevelPartsTest, TheFlyBoardCourseLaysOneLaneOverTheFlightAndEndsThePowerUpOnce) {
  level->OnIntroReleased();
  hub->playerSpeed = 10.f;
  hub->powerupCoolDownTime = {10, 10, 10, 8};
  MakeSpawner();
  Frames(1);
  tl::GameObject* go = tl::CreateGameObject("Course", holder);
  go->SetActive(false);
  auto* course = go->AddComponent<SpawnableObjectPowerUp>();
  course->coinAsset = "coin";
  course->endTrans = tl::CreateGameObject("End", go->transform())->transform();
  for (float y : {1.f, 2.f, 3.f}) {
    tl::Transform* lane = tl::CreateGameObject("Lane", go->transform())->transform();
    lane->SetLocalPosition({0.f, y, 0.f});
    course->powerUpTransArray.emplace_back(lane);
  }
  random.values = {1.f};  // the middle lane
  go->SetActive(true);
  Frames(1);
  EXPECT_FLOAT_EQ(course->endTrans->localPosition().x, 85.f);
  ASSERT_EQ(course->coins().size(), 57u);
  EXPECT_FLOAT_EQ(course->coins().front()->transform()->position().y, 2.f);
  EXPECT_NEAR(course->coins().back()->transform()->localPosition().x, 89.f, 1e-3f);

  int ends = 0;
  auto sub = GameManager::OnPowerUpCollectEvent.Subscribe([&](PowerUpType t) { ends += t == PowerUpType::NONE; });
  go->transform()->SetPosition({-88.5f, 0.f, 0.f});  // the end 3.5 past the pivot
  Frames(5);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(hub->hasFlyBoard);
}

TEST_F(LevelPartsTest, TheSpawnerLaysTheOpeningThenStreamsAndReleasesPartsAsTheWorldScrolls) {
  MakeSpawner();
  level->OnIntroReleased();
  Seconds(1.3f);
  ASSERT_EQ(made, (std::vector<std::string>{"easy", "easy", "easy"}));
  // Gaps of 3 from the spawn start at 10: parts at 13, 26, 39.
  EXPECT_FLOAT_EQ(holder->GetChild(0)->position().x, 13.f);
  EXPECT_FLOAT_EQ(holder->GetChild(2)->position().x, 39.f);
  Seconds(1.f);
  const int laidBeforeScroll = partsMade;
  EXPECT_GT(laidBeforeScroll, 3);
  EXPECT_LE(holder->GetChild(holder->childCount() - 1)->position().x, 100.f) << "none laid beyond 100 ahead";
  hub->playerSpeed = 16.f;
  for (int i = 0; i < 20; ++i) Seconds(3.f);
  EXPECT_GT(partsMade, laidBeforeScroll + 20) << "the stream went on";
  EXPECT_LE(holder->childCount(), 15) << "parts behind are released";
  for (tl::Transform* part : holder->children()) {
    EXPECT_GT(part->position().x + 10.f, -30.5f) << "nothing is kept more than 30 units behind";
  }
}

TEST_F(LevelPartsTest, OnAThemeWithABossListABossIsFollowedByCoinsAndTheRouletteThenTurnsToLand) {
  theme->spawnableWeightage = 0.5f;
  theme->spawnableObjects = {{SpawnObjectType::DEFAULT_EASY, {{"easy"}, {0.f, 0.f}}},
                             {SpawnObjectType::DEFAULT, {{"default"}, {0.f, 0.f}}},
                             {SpawnObjectType::MINI_BOSS, {{"mini"}, {0.f, 0.f}}},
                             {SpawnObjectType::COINS, {{"coins"}, {0.f, 0.f}}},
                             {SpawnObjectType::LAND, {{"land"}, {0.f, 0.f}}},
                             {SpawnObjectType::BOSS, {{"boss"}, {0.f, 0.f}}}};
  tl::GameObject* go = tl::CreateGameObject("Spawner");
  go->SetActive(false);
  auto* spawner = go->AddComponent<SpawnObjects>();
  spawner->startSpawnTransPos = start;
  spawner->obstaclesSpawnTransPosNew = holder;
  go->SetActive(true);
  level->OnIntroReleased();
  // The toss at 7 wins and the roulette gives the boss; after it the weights are {0.5, 0.5}, and the
  // next toss and a roulette of 0.9 give land.
  random.tosses = {0.9f, 0.2f, 0.9f, 0.9f};
  hub->playerSpeed = 20.f;
  auto runUntil = [&](const char* key) {
    for (int i = 0; i < 60 * 60 && (made.empty() || made.back() != key); ++i) Frames(1);
  };
  runUntil("coins");
  const std::vector<std::string> first{"easy", "easy",    "easy", "default", "default", "default", "default",
                                       "default", "mini", "default", "default", "boss", "coins"};
  ASSERT_EQ(made, first);
  tl::Transform* boss = nullptr;
  tl::Transform* coins = nullptr;
  for (tl::Transform* part : holder->children()) {
    if (part->gameObject()->name() == "boss") boss = part;
    if (part->gameObject()->name() == "coins") coins = part;
  }
  ASSERT_TRUE(boss && coins);
  EXPECT_FLOAT_EQ(coins->position().x, boss->position().x + 10.f + 3.f) << "3 units after the boss part's end";
  Seconds(3.f);
  EXPECT_EQ(made.size(), first.size()) << "the gate stays closed until the boss reports its end";
  spawner->SpawnNewItemsAfteBoss();
  made.clear();
  runUntil("land");
  EXPECT_EQ(made, (std::vector<std::string>{"default", "default", "default", "default", "default", "mini", "default",
                                            "default", "land"}));
  EXPECT_EQ(spawner->sequence.spawnWeightAgeData, (std::array<float, 2>{1.f, 0.f})) << "land resets the roulette";
}

}  // namespace
