// The shipped world content as the game loads it: the content check over the theme, the tables and
// the part documents, and two simulated minutes of the shipped world with its parts laid and released.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "engine/platform/log.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/render/particle_system.hpp"
#include "game/level/cannon_ball_movement.hpp"
#include "game/level/lava_rock_movement.hpp"
#include "game/level/level_assets.hpp"
#include "game/level/level_data_manager.hpp"
#include "game/level/spawn_objects.hpp"
#include "game/level/spawnable_object.hpp"
#include "game/level/spawnable_object_boss.hpp"
#include "tests/game/level/level_test_support.hpp"

namespace {

namespace fs = std::filesystem;
// Rooted at the source tree through a macro the build must define, so the tests find the documents
// whatever the working directory is.
const fs::path kContent = fs::path(TL_SOURCE_DIR) / "content";

// Parsing runs with exceptions off: a missing, empty or malformed file comes back as a discarded
// value. A caller that needs a clear failure checks is_discarded() before it indexes the result.
tl::json ReadJson(const fs::path& path) {
  std::ifstream in(path);
  return tl::json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
}

/// Every key the bake gives: a source path without its extensions, or the entry's own key.
std::set<std::string> BakedKeys() {
  // An asset that has both an own key and a source adds both names, and one with neither adds
  // nothing. The set hides duplicates, so this cannot tell whether two assets share a key.
  std::set<std::string> keys;
  const tl::json manifest = ReadJson(kContent / "bundles.json");
  for (auto& [name, bundle] : manifest["bundles"].items()) {
    for (auto& asset : bundle["assets"]) {
      if (asset.contains("key")) keys.insert(asset["key"].get<std::string>());
      if (!asset.contains("source")) continue;
      const std::string source = asset["source"].get<std::string>();
      // The cut is at the first dot, not the last, so "level/bosses/kraken.prefab.json" gives
      // "level/bosses/kraken". A dot in a folder name would cut the key short; a source without a
      // dot is kept whole.
      keys.insert(source.substr(0, source.find('.')));
    }
  }
  return keys;
}

// The result points into the scene that was passed in, so that document must outlive it. Null
// means no root has the name.
const tl::json* FindRoot(const tl::json& scene, const std::string& name) {
  for (const auto& root : scene["roots"]) {
    if (root.value("name", "") == name) return &root;
  }
  return nullptr;
}

// Searches depth first, an object's own components before its children, and stops at the first
// match. The pointer refers into the given document and is null when the type occurs nowhere below
// it.
const tl::json* FindComponent(const tl::json& object, const std::string& type) {
  if (object.contains("components")) {
    for (const auto& c : object["components"]) {
      if (c.value("type", "") == type) return &c;
    }
  }
  if (object.contains("children")) {
    for (const auto& child : object["children"]) {
      if (const tl::json* c = FindComponent(child, type)) return c;
    }
  }
  return nullptr;
}

// Undoes the cut made in BakedKeys for prefabs. It only builds the path; whether a document exists
// there is for the caller to find out.
fs::path PrefabSource(const std::string& key) { return kContent / (key + ".prefab.json"); }

// Follows each reference from the scene to the document it names: table rows to baked keys, theme
// lists to parts, parts to obstacles and mini bosses, and mini bosses to their animator
// controllers. ASSERT is used where later lines would read through a bad result, EXPECT where the
// remaining checks still make sense.
TEST(LevelContent, TheShippedThemeAndTablesHoldWhatTheWorldExpects) {
  const tl::json scene = ReadJson(kContent / "resources/scenes/game.json");
  ASSERT_FALSE(scene.is_discarded());
  const tl::json* root = FindRoot(scene, "LevelDataManager");
  ASSERT_NE(root, nullptr);
  const tl::json& level = *FindComponent(*root, "LevelDataManager");
  // The search stops at the first theme under the root, so the part lists and words below are
  // checked for that theme alone.
  const tl::json* theme = FindComponent(*root, "ThemeData");
  ASSERT_NE(theme, nullptr);
  const std::set<std::string> keys = BakedKeys();

  for (const char* table : {"powerUpObjects", "collectableObjects"}) {
    const tl::json& rows = level[table];
    ASSERT_FALSE(rows.empty()) << table;
    // The two tables have the same shape but different field names. Their first letters, 'p' and
    // 'c', are enough to choose between them.
    const bool powerUps = table[0] == 'p';
    const char* type = powerUps ? "powerUpType" : "collectableType";
    const char* item = powerUps ? "powerUpItem" : "collectableItem";
    EXPECT_EQ(rows[0][type], 0) << table << ": row 0 is the NONE row";
    for (const auto& row : rows) {
      // Zero is allowed; a negative weight would make the running sum fall while a draw walks the
      // rows.
      EXPECT_GE(row["weight"].get<int>(), 0) << table;
      // A NONE row hands out nothing, so its item key is not looked up.
      if (row[type] != 0) {
        EXPECT_TRUE(keys.count(row[item])) << row[item];
      }
    }
  }

  std::map<int, std::vector<std::string>> lists;
  for (const auto& row : (*theme)["spawnableObjects"]) {
    // Keyed by the number stored in the document. If two rows had the same kind, the later one
    // would replace the earlier.
    lists[row["spawnObjectType"].get<int>()] = row["props"]["propsItems"].get<std::vector<std::string>>();
  }
  for (SpawnObjectType kind : {SpawnObjectType::DEFAULT_EASY, SpawnObjectType::DEFAULT, SpawnObjectType::MINI_BOSS,
                               SpawnObjectType::COINS}) {
    // Indexing the map creates an empty list for a kind the theme lacks, so a missing kind and an
    // empty one fail the same way.
    EXPECT_FALSE(lists[static_cast<int>(kind)].empty()) << "kind " << static_cast<int>(kind);
  }
  for (const auto& [kind, parts] : lists) {
    for (const std::string& key : parts) {
      ASSERT_TRUE(keys.count(key)) << key;
      const tl::json part = ReadJson(PrefabSource(key));
      ASSERT_FALSE(part.is_discarded()) << key;
      for (const char* type :
           {"SpawnableObject", "SpawnableObstacles", "SpawnableObjectMiniBoss", "SpawnableObjectPowerUp"}) {
        // A part is expected to carry only some of these types, so an absent one is skipped. The
        // search covers children too, and the first component of the type is the one checked.
        const tl::json* c = FindComponent(part, type);
        if (!c) continue;
        EXPECT_EQ((*c)["currentSpawnType"], kind) << key << ": the part's kind matches its list";
        for (const char* assetList : {"obstaclesAsset", "miniBossAsset"}) {
          // The document is const here, and the JSON library does not allow indexing a const
          // object by a key it lacks, so the presence test must come first.
          if (!c->contains(assetList)) continue;
          for (const auto& k : (*c)[assetList]) EXPECT_TRUE(keys.count(k)) << key << " " << k;
        }
        if (kind == static_cast<int>(SpawnObjectType::MINI_BOSS)) {
          EXPECT_EQ((*c)["miniBossAsset"].size(), 3u) << key << ": pufferfish, submarine and surfer";
          // The two arrays run in parallel: trigger i belongs to mini boss i. A size mismatch does
          // not stop the test, which is why the loop below is bounded by both sizes.
          EXPECT_EQ((*c)["triggerAnimVal"].size(), 3u) << key;
          // A mini boss with an alert blinks its first child and fires its trigger on its own animator.
          for (std::size_t i = 0; i < (*c)["triggerAnimVal"].size() && i < (*c)["miniBossAsset"].size(); ++i) {
            const std::string trigger = (*c)["triggerAnimVal"][i];
            // An empty name means this mini boss has no alert, so neither the mark nor the trigger
            // is required of it.
            if (trigger.empty()) continue;
            const std::string boss = (*c)["miniBossAsset"][i];
            const tl::json made = ReadJson(PrefabSource(boss));
            EXPECT_FALSE(made.value("children", tl::json::array()).empty()) << boss << ": no alert mark";
            const tl::json* animator = nullptr;  // on the mini boss's root, where the alert looks for it
            // FindComponent would not do here, because it goes on into the children and would
            // accept an animator placed on one of them.
            for (const auto& comp : made["components"]) {
              if (comp.value("type", "") == "DocumentAnimator") animator = &comp;
            }
            ASSERT_NE(animator, nullptr) << boss << " has an alert but no animator";
            // The controller is stored relative to the resources folder and without its extension,
            // so both are put back to reach the file.
            const tl::json controller = ReadJson(kContent / "resources" / ((*animator)["controller"].get<std::string>() + ".json"));
            bool named = false;
            for (const auto& param : controller.value("parameters", tl::json::array())) {
              // Name and type must match on the same parameter; a bool that happens to have the
              // trigger's name does not count.
              named = named || (param.value("name", "") == trigger && param.value("type", "") == "trigger");
            }
            EXPECT_TRUE(named) << boss << ": its animator has no trigger " << trigger;
          }
        }
        if (kind == static_cast<int>(SpawnObjectType::ON_POWERUP)) {
          EXPECT_GE((*c)["powerUpTransArray"].size(), 3u) << key << ": three lanes";
          EXPECT_TRUE(keys.count((*c)["coinAsset"])) << key;
        }
      }
    }
  }

  ASSERT_FALSE((*theme)["collectableWords"].empty()) << "at least one word";
  for (const auto& word : (*theme)["collectableWords"]) {
    ASSERT_FALSE(word["CollectableWords"].empty()) << word["name"];
    for (const auto& letter : word["CollectableWords"]) {
      // Each letter needs two pictures, one for display and one for the pickup, and either can be
      // missing on its own.
      EXPECT_TRUE(keys.count(letter["displaySpriteKey"])) << letter;
      EXPECT_TRUE(keys.count(letter["collectableSpriteKey"])) << letter;
    }
  }

  // A game-over line for every obstacle the surfer can meet (Energy is a mission id, not an obstacle).
  std::set<std::string> groups;
  const tl::json texts = ReadJson(kContent / "resources/GameOverTexts.json");
  // Only the presence of a group matters: several groups for one obstacle merge in the set, and
  // groups for other ids go unreported.
  for (const auto& group : texts["msg"]) groups.insert(group["obstacle"]);
  for (const char* id : {"Corals", "WaterCan", "OilCan", "Cone", "Seabuoy", "Coconut", "SeaBall", "CannonRock",
                         "LavaRock", "Kraken", "Shark", "PufferFish", "Submarine", "Surfer"}) {
    EXPECT_TRUE(groups.count(id)) << id;
  }
}

/// Parts made from the shipped documents on the spot, as the asset gateway would make them.
class ShippedWorld : public tl::testing::WorldFixture, public tl::LogSink {
 protected:
  // The sink and the factory are global and both refer to this fixture. From here on, logged
  // errors and requests for parts end up in its two lists.
  ShippedWorld() {
    tl::Log::SetSink(this);
    LevelAssets::InstallFactory([this](std::string key, glm::vec3 position, glm::quat rotation, tl::Transform* parent,
                                       LevelAssets::Done done) {
      return Make(std::move(key), position, rotation, parent, done);
    });
  }
  // Both hooks must be taken down with the fixture, or a later log line or part request would
  // reach a destroyed object.
  ~ShippedWorld() override {
    LevelAssets::InstallFactory(nullptr);
    tl::Log::SetSink(nullptr);
  }
  // Lower levels are dropped, so warnings do not fail a test. The text is copied because a
  // string_view does not own its characters.
  void Write(tl::LogLevel level, std::string_view message) override {
    if (level == tl::LogLevel::Error) errors.emplace_back(message);
  }

  // A coroutine takes its arguments by value so that they live in its own frame and stay valid
  // after the caller returns. It awaits nothing, so once it runs it goes straight through to the
  // callback.
  tl::Routine Make(std::string key, glm::vec3 position, glm::quat rotation, tl::Transform* parent,
                   LevelAssets::Done done) {
    // Noted before the document is looked for, so the list counts requests, including those that
    // yield no object.
    made.push_back(key);
    tl::GameObject* go = nullptr;
    if (fs::exists(PrefabSource(key))) {
      std::vector<std::string> problems;
      go = tl::Instantiate(ReadJson(PrefabSource(key)), parent, &problems);
      // Problems found while building join the logged errors, with the key in front to show which
      // part they came from.
      for (auto& p : problems) errors.push_back(key + ": " + p);
      if (go) {
        go->transform()->SetPosition(position);
        go->transform()->SetRotation(rotation);
      }
    }
    // The callback is also called with null when there is no document or it could not be built, so
    // the requester hears of a failure too.
    if (done) done(go);
    co_return;
  }

  std::vector<std::string> errors;
  std::vector<std::string> made;
};

// Samples the number of live parts once a second and compares the peak of the whole run with that
// of the first minute. Parts that were laid but not released would push the later peak up.
TEST_F(ShippedWorld, TwoMinutesOnTheShippedThemeLayAndReleasePartsWithoutGrowing) {
  hub->playerDirection = -1;
  const tl::json scene = ReadJson(kContent / "resources/scenes/game.json");
  tl::json world = tl::json::object();
  // Only the level manager's root is built; the scene's other roots stay out of the world.
  world["roots"] = tl::json::array({*FindRoot(scene, "LevelDataManager")});
  std::vector<std::string> problems;
  tl::InstantiateScene(world, *engine.scenes().GetActiveScene(), &problems);
  for (const auto& p : problems) ADD_FAILURE() << p;
  Frames(1);
  LevelDataManager* level = LevelDataManager::Instance;
  ASSERT_NE(level, nullptr);
  SpawnObjects* spawner = level->GetSpawnObjects.Get();
  ASSERT_NE(spawner, nullptr);
  LevelRandom::Install(nullptr);  // the engine's seeded source
  // The order matters: the scene event starts the run with the world waiting for the intro, and
  // the release then lets it move.
  level->OnGameSceneEvent(ScreenLoadEnum::Game);
  level->OnIntroReleased();
  hub->playerSpeed = 12.f;
  tl::Transform* parts = spawner->ObstaclesSpawnTransPosNew();
  std::size_t most = 0, afterOneMinute = 0;
  for (int second = 0; second < 120; ++second) {
    Seconds(1.f);
    most = std::max<std::size_t>(most, parts->childCount());
    // The 60th sample closes the first minute, and the peak so far is frozen here while the
    // running one goes on. If it is 7, a final peak of 9 still passes and 10 fails.
    if (second == 59) afterOneMinute = most;
  }
  EXPECT_GT(made.size(), 40u) << "parts kept coming for two minutes";
  // A boss lays its coins part at once, so a boss in the second minute may hold two more.
  EXPECT_LE(most, afterOneMinute + 2) << "no more live parts than in the first minute, a boss's pair aside";
  for (tl::Transform* part : parts->children()) {
    const auto* p = part->gameObject()->GetComponent<SpawnableObject>();
    ASSERT_NE(p, nullptr);
    // The part's far end is measured, not its origin, and half a unit of slack is left above the
    // stated 30.
    EXPECT_LT(p->GetEndPosition().x, 30.5f) << "nothing is kept more than 30 units behind (the surf runs to −X)";
  }
  // GoogleTest evaluates the streamed text only when the check fails, so front() is never called
  // on an empty list.
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// Reads the themes as raw JSON first, then builds each boss from its document and inspects the
// live object. The first half goes by position, so moving the theme objects in the scene breaks
// it.
TEST_F(ShippedWorld, BothThemesListTheFiveBossesAndTheirTemplatesKeepTheConventions) {
  const tl::json scene = ReadJson(kContent / "resources/scenes/game.json");
  const tl::json* root = FindRoot(scene, "LevelDataManager");
  ASSERT_NE(root, nullptr);
  const std::set<std::string> keys = BakedKeys();
  // Compared as a vector below, so each theme must list these keys in this order and no others.
  const std::vector<std::string> bosses = {"level/bosses/kraken", "level/bosses/shark", "level/bosses/pufferfish",
                                           "level/bosses/volcano", "level/bosses/pirate_ship"};
  int themes = 0;
  // The root's first child holds the themes, and each theme's data is expected as its first
  // component.
  for (const auto& theme : (*root)["children"][0]["children"]) {
    ++themes;
    const tl::json& data = theme["components"][0];
    // Stays empty if the theme has no boss row, so the comparison below reports it.
    std::vector<std::string> listed;
    for (const auto& row : data["spawnableObjects"]) {
      if (row["spawnObjectType"] == static_cast<int>(SpawnObjectType::BOSS)) listed = row["props"]["propsItems"];
    }
    EXPECT_EQ(listed, bosses) << theme["name"];
    // What the backdrop's listeners ask of a theme.
    std::set<std::string> clouds, props;
    for (const auto& set : data["cloudsDatas"]) clouds.insert(set["name"]);
    for (const auto& group : data["propsInOceanDatas"]) {
      props.insert(group["name"]);
      for (const auto& variant : group["propsItems"]) EXPECT_TRUE(keys.count(variant["propsItems"])) << variant;
    }
    // The sets must match exactly: an extra name fails as a missing one does, while a repeated
    // name goes unnoticed.
    EXPECT_EQ(clouds, (std::set<std::string>{"clouds", "sky"})) << theme["name"];
    EXPECT_EQ(props, std::set<std::string>{"ocean"}) << theme["name"];
    for (const auto& key : data["bgFullSprite"]["spriteItems"]) EXPECT_TRUE(keys.count(key)) << key;
  }
  EXPECT_EQ(themes, 2) << "a second theme to change to";

  for (const std::string& key : bosses) {
    ASSERT_TRUE(keys.count(key)) << key;
    std::vector<std::string> problems;
    tl::GameObject* boss = tl::Instantiate(ReadJson(PrefabSource(key)), nullptr, &problems);
    ASSERT_NE(boss, nullptr) << key;
    for (const auto& p : problems) ADD_FAILURE() << key << ": " << p;
    auto* part = boss->GetComponent<SpawnableObjectBoss>();
    ASSERT_NE(part, nullptr) << key;
    EXPECT_EQ(part->currentSpawnType, SpawnObjectType::BOSS) << key;
    ASSERT_TRUE(part->stopPosTrans && part->bossPosTrans) << key;
    EXPECT_FALSE(part->GetBossParentGO()->activeSelf()) << key << ": the body shows on arrival";
  }
}

// Switches on the projectile template inside each boss, checks its fire, then makes it land and
// checks that the fire stops.
TEST_F(ShippedWorld, TheShippedProjectilesBurnInFlightAndGoOutOnLanding) {
  for (const auto& [key, name] : {std::pair{"level/bosses/volcano", "LavaRock"}, std::pair{"level/bosses/pirate_ship", "CannonBall"}}) {
    // Build problems are not collected here, since the boss test above already reports them for
    // these same two documents.
    tl::GameObject* boss = tl::Instantiate(ReadJson(PrefabSource(key)), nullptr, nullptr);
    ASSERT_NE(boss, nullptr) << key;
    tl::Transform* projectile = boss->transform()->Find(name);
    ASSERT_NE(projectile, nullptr) << key;
    projectile->gameObject()->SetActive(true);  // as a fired copy is
    // A few frames give the emitter time to release particles before they are counted.
    Frames(10);
    auto* fire = projectile->gameObject()->GetComponentInChildren<tl::ParticleSystem>();
    ASSERT_NE(fire, nullptr) << key << ": the burning sprite's first child";
    EXPECT_TRUE(fire->isEmitting()) << key;
    EXPECT_GT(fire->particleCount(), 0) << key;
    // The target is the projectile's own position, so it has no way left to go and lands on the
    // next frame.
    const glm::vec2 here(projectile->position());
    // Each projectile has its own movement component; the lookup for the other type gives null and
    // that line does nothing.
    if (auto* rock = projectile->gameObject()->GetComponent<LavaRockMovement>()) rock->SetTargetPos(here, nullptr);
    if (auto* ball = projectile->gameObject()->GetComponent<CannonBallMovement>()) ball->SetTargetPos(nullptr, here, nullptr, nullptr, nullptr);
    Frames(1);
    // Only the emission has to stop; particles already in the air may still be fading.
    EXPECT_FALSE(fire->isEmitting()) << key << ": out once it lands";
    tl::Destroy(boss);
  }
}

// Watches the movement state once a second for four minutes, counting the boss waits and the
// longest of them, then compares this with the parts that were requested.
TEST_F(ShippedWorld, InOnlyBossModeEveryBossLetsTheWorldGoAndTheCoinsPartFollows) {
  hub->playerDirection = 1;
  hub->onlyBossMode = true;  // the debug switches: three parts, a boss, a coins part, again;
  hub->hasCollision = true;  // and endless life, so every boss plays its whole cycle
  surfer.player = tl::CreateGameObject("Surfer")->transform();
  surfer.player->SetPosition({0.f, 50.f, 0.f});  // out of the pickups' reach
  const tl::json scene = ReadJson(kContent / "resources/scenes/game.json");
  tl::json world = tl::json::object();
  world["roots"] = tl::json::array({*FindRoot(scene, "LevelDataManager")});
  // Problems are ignored because the two-minute test loads the same root and reports them.
  tl::InstantiateScene(world, *engine.scenes().GetActiveScene(), nullptr);
  Frames(1);
  LevelDataManager* level = LevelDataManager::Instance;
  ASSERT_NE(level, nullptr);
  LevelRandom::Install(nullptr);
  level->OnGameSceneEvent(ScreenLoadEnum::Game);
  level->OnIntroReleased();
  hub->playerSpeed = 12.f;
  int waited = 0, longestWait = 0, wait = 0;
  for (int second = 0; second < 240; ++second) {
    Seconds(1.f);
    // Counts consecutive seconds of waiting and falls back to zero once the world moves. The
    // samples boss, boss, moving, boss give 1, 2, 0, 1: two waits, the longest 2 seconds.
    wait = level->ObstacleMovmentCase() == MovmentCaseType::WAIT_FOR_BOSS ? wait + 1 : 0;
    waited += wait == 1;
    longestWait = std::max(longestWait, wait);
  }
  // count_if returns a signed number, so the subtraction below gives -1 instead of wrapping round
  // when no boss was made.
  const auto count = [this](const std::string& prefix) {
    return std::count_if(made.begin(), made.end(), [&](const std::string& k) { return k.starts_with(prefix); });
  };
  EXPECT_GE(count("level/bosses/"), 3) << "bosses came one after another";
  EXPECT_GE(waited, 3) << "each stopped the world";
  EXPECT_LT(longestWait, 40) << "and let it go again";
  // One is taken off because the run may end during the last boss, before its coins part is laid:
  // four bosses need at least three.
  EXPECT_GE(count("level/parts/coins"), count("level/bosses/") - 1) << "a coins part after each boss";
  EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
