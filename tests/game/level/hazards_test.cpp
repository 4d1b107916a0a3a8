// Obstacles and bosses in a headless game scene: near misses and coin drops, the land extra, the
// difficulty tables, each boss's cycle, the hit rules, and what a respawn does to a boss.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/random.hpp"
#include "engine/physics/collider_2d.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/render/camera.hpp"
#include "game/level/cannon_ball_movement.hpp"
#include "game/level/land_obstacle_controller.hpp"
#include "game/level/lava_rock_movement.hpp"
#include "game/level/level_assets.hpp"
#include "game/level/level_data_manager.hpp"
#include "game/level/obstacle_foward_move.hpp"
#include "game/level/obstacles_behaviour.hpp"
#include "game/level/spawn_objects.hpp"
#include "game/level/spawnable_object_kraken.hpp"
#include "game/level/spawnable_object_lava_rocks.hpp"
#include "game/level/spawnable_object_pirate_ship.hpp"
#include "game/level/spawnable_object_pufferfish.hpp"
#include "game/level/spawnable_object_shark.hpp"
#include "tests/game/level/level_test_support.hpp"

namespace {

using M = MovmentCaseType;

// Records each mission report as "type/id/visit" in a vector owned by the fixture; the submission
// type is dropped. For bosses the last number is 1 on arrival and 0 at the end.
struct Reports : IMissionReports {
  std::vector<std::string>& out;
  bool counts = false;
  explicit Reports(std::vector<std::string>& o) : out(o) {}
  void CheckAndTrack_Common_MissionData(MissionsType t, int id, SubMissionType, int visit) override {
    out.push_back(std::to_string(static_cast<int>(t)) + "/" + std::to_string(id) + "/" + std::to_string(visit));
  }
  // Records through the plain call, so both kinds of report look alike in the list. The answer is
  // whatever the test put in counts, which decides whether a shark's near miss is reported again.
  bool CheckAndTrack_Common_Counted(MissionsType t, int id, SubMissionType s, int visit) override {
    CheckAndTrack_Common_MissionData(t, id, s, visit);
    return counts;
  }
};

// Builds a small level around the shared world fixture: a theme, a silenced spawner and a surfer
// at the origin. Tests make a boss or obstacle themselves, advance time with Frames or Seconds,
// then read its state, the surfer log and the mission reports.
class HazardsTest : public tl::testing::WorldFixture {
 protected:
  HazardsTest() : missions(reports) {
    LevelAssets::InstallFactory([this](std::string key, glm::vec3 position, glm::quat, tl::Transform* parent,
                                       LevelAssets::Done done) -> tl::Routine {
      made.push_back(key);
      tl::GameObject* go = tl::CreateGameObject(key, parent);
      go->transform()->SetPosition(position);
      done(go);
      co_return;
    });
    tl::GameObject* themeObject = tl::CreateGameObject("Theme");
    tl::GameObject* go = tl::CreateGameObject("LevelDataManager");
    level = go->AddComponent<LevelDataManager>();
    level->themeData = {themeObject->AddComponent<ThemeData>()};
    tl::GameObject* spawnerObject = tl::CreateGameObject("Spawner", go->transform());
    start = tl::CreateGameObject("Start", spawnerObject->transform())->transform();
    // The spawn start at x 14 is the boundary the coin test relies on, with one obstacle on either
    // side of it.
    start->SetPosition({14.f, 0.f, 0.f});
    spawner = spawnerObject->AddComponent<SpawnObjects>();
    spawner->startSpawnTransPos = start;
    // One frame lets the new components start before the spawner is switched off; the routines
    // stopped below may have begun during it.
    Frames(1);
    spawner->isInitDone = false;  // no parts of its own: the tests lay the boss parts
    spawner->StopAllRoutines();
    player = tl::CreateGameObject("Surfer")->transform();
    surfer.player = player;
    hub->playerDirection = 1;
    // A false value here lets hits count; the boss-hit cases show that true makes them be ignored.
    hub->hasCollision = false;
    hub->missionReports.Set(&missions);
    // Takes the level out of its intro wait, so tests begin in a moving world, where a boss can
    // arrive.
    level->OnIntroReleased();
  }
  // The factory lambda captures this fixture, so it must be removed before the fixture is gone.
  ~HazardsTest() override { LevelAssets::InstallFactory(nullptr); }

  /// A boss part whose stop point sits at the pivot, in view: it arrives on its first frame.
  template <class Boss>
  Boss* MakeBoss(const std::function<void(Boss*, tl::Transform* body)>& build = nullptr) {
    tl::GameObject* part = tl::CreateGameObject("Boss");
    // Kept inactive until the fields and the optional build step are done, so the boss does not
    // start half wired.
    part->SetActive(false);
    auto* boss = part->AddComponent<Boss>();
    boss->currentSpawnType = SpawnObjectType::BOSS;
    boss->isInsideView = true;
    boss->stopPosTrans = tl::CreateGameObject("Stop", part->transform())->transform();
    tl::GameObject* body = tl::CreateGameObject("Body", part->transform());
    // The body starts hidden; the boss switches it on itself when it arrives, which the kraken
    // test checks.
    body->SetActive(false);
    boss->bossPosTrans = body->transform();
    // Runs after the stop point and body exist and before activation, so a test can move either
    // one or add the children that the boss needs.
    if (build) build(boss, body->transform());
    part->SetActive(true);
    return boss;
  }

  static tl::GameObject* Child(tl::Transform* parent, const std::string& name, glm::vec3 local = glm::vec3(0.f)) {
    tl::GameObject* go = tl::CreateGameObject(name, parent);
    go->transform()->SetLocalPosition(local);
    return go;
  }

  /// A kraken whose four tentacles strike the rows 0, −1.5, −3 and −4.5.
  SpawnableObjectKraken* Kraken() {
    return MakeBoss<SpawnableObjectKraken>([](SpawnableObjectKraken* k, tl::Transform* body) {
      for (int i = 0; i < 4; ++i) {
        // The tentacle sits 2 above the row it strikes: heights 2, 0.5, −1 and −2.5 serve rows 0,
        // −1.5, −3 and −4.5.
        tl::GameObject* tentacle = Child(body, "Tentacle" + std::to_string(i), {0.f, 2.f - 1.5f * i, 0.f});
        tl::GameObject* indicator = Child(tentacle->transform(), "Indicator");
        Child(indicator->transform(), "Excl");
        indicator->SetActive(false);
        Child(tentacle->transform(), "Ripple");
        // Only the tentacle is handed over. The tests read the indicators from the kraken's own
        // list, so it has to find them among these children.
        k->krakenTentaclesTransform.emplace_back(tentacle->transform());
      }
    });
  }

  int Count(const std::string& line) const { return static_cast<int>(std::count(log.begin(), log.end(), line)); }

  LevelDataManager* level = nullptr;
  SpawnObjects* spawner = nullptr;
  tl::Transform* start = nullptr;
  tl::Transform* player = nullptr;
  // The vectors are declared before missions, which keeps a reference to reports, so they outlive
  // it.
  std::vector<std::string> reports, made;
  Reports missions;
};

TEST_F(HazardsTest, TheBossTablesFollowWholeMinutesOfRideTime) {
  struct Case {
    float rideTime;
    DifficultyLevel level;
    float krakenGap;
    int krakenAttacks;
    float sharkFollow;
    int volcanoRocks, volcanoRandomRocks, pirateTurns;
  };
  // The rows sit on the edges of the tiers: 59 s is still the first minute, 60 s opens the second
  // and 120 s the third. The row at 900 s shows that nothing gets harder after that.
  for (const Case& c : {Case{59.f, DifficultyLevel::EASY, 4.f, 4, 5.f, 5, 14, 4},
                        Case{60.f, DifficultyLevel::MEDIUM, 3.f, 5, 4.f, 8, 16, 5},
                        Case{120.f, DifficultyLevel::HARD, 2.f, 7, 3.f, 10, 20, 6},
                        Case{900.f, DifficultyLevel::HARD, 2.f, 7, 3.f, 10, 20, 6}}) {
    hub->inGameRideTime = c.rideTime;
    EXPECT_EQ(SpawnableObjectBoss::DifficultyFor(c.rideTime), c.level) << c.rideTime;
    auto* kraken = Kraken();
    auto* shark = MakeBoss<SpawnableObjectShark>();
    auto* volcano = MakeBoss<SpawnableObjectLavaRocks>();
    auto* pirate = MakeBoss<SpawnableObjectPirateShip>();
    // With the surfer down before the first frame, the bosses still read their difficulty numbers
    // but do not arrive, so four of them can share the scene without starting their attacks.
    level->ChangeMovement(M::WAIT_FOR_RESPAWN, MovementCause::WipeOut);  // nobody arrives
    Frames(1);
    EXPECT_EQ(kraken->timeBetweenAttacks, c.krakenGap) << c.rideTime;
    EXPECT_EQ(kraken->noOfAttacks, c.krakenAttacks) << c.rideTime;
    EXPECT_EQ(shark->playerFollowTime, c.sharkFollow) << c.rideTime;
    EXPECT_EQ(volcano->rockCount, c.volcanoRocks) << c.rideTime;
    EXPECT_EQ(volcano->randomRockCount, c.volcanoRandomRocks) << c.rideTime;
    EXPECT_EQ(pirate->noOfAttacks, c.pirateTurns) << c.rideTime;
    for (SpawnableObject* b : std::initializer_list<SpawnableObject*>{kraken, shark, volcano, pirate}) tl::Destroy(b->gameObject());
    // The next row needs a moving world again, and the extra frame lets the destroyed bosses go
    // first.
    level->ChangeMovement(M::MOVING, MovementCause::Continued);
    Frames(1);
  }
}

TEST_F(HazardsTest, ABossHitFollowsTheCollisionSwitchTheShieldAndTheRespawn) {
  struct Case {
    const char* name;
    bool collisionOff, shield, respawning;
    bool falls;
    std::vector<std::string> log;
  };
  // An ignored hit writes nothing to the log and leaves the shield alone. Otherwise a shield is
  // spent in place of a fall, and only an unshielded surfer caches its state and falls, in that
  // order.
  for (const Case& c : {Case{"plain", false, false, false, true, {"surfer caches its state", "surfer falls"}},
                        Case{"shield", false, true, false, false, {"surfer shield off"}},
                        Case{"collisions off", true, true, false, false, {}},
                        Case{"respawning", false, true, true, false, {}}}) {
    log.clear();
    // The plain case makes the surfer fall, so the state is put back before each hit.
    surfer.state = PlayerState::SURF;
    // Despite the field's name, true means that collisions are switched off.
    hub->hasCollision = c.collisionOff;
    hub->hasShield = c.shield;
    if (c.respawning) level->ChangeMovement(M::WAIT_FOR_RESPAWN, MovementCause::WipeOut);
    EXPECT_EQ(SpawnableObjectBoss::HitPlayer(Obstacles::Kraken), c.falls) << c.name;
    EXPECT_EQ(log, c.log) << c.name;
    // The shield survives only where the hit was ignored. In the "shield" case both reasons are
    // false, so it must be gone.
    EXPECT_EQ(hub->hasShield, c.shield && (c.collisionOff || c.respawning)) << c.name;
    level->ChangeMovement(M::MOVING, MovementCause::Continued);
  }
}

// At −1 the surfer is nearer to row −1.5 (0.5 away) than to row 0 (1 away), yet tentacle 0 is
// marked, because order decides and not distance.
TEST_F(HazardsTest, TheKrakenStrikesTheSurfersRowAndAShieldOnlyCostsTheShield) {
  hub->hasShield = true;
  player->SetPosition({0.f, -1.f, 0.f});  // within 1.5 of the rows 0 and −1.5: the first one in order strikes
  SpawnableObjectKraken* kraken = Kraken();
  Frames(1);
  ASSERT_EQ(kraken->_bossStatus, SpawnableObjectBoss::BossState::Spawn);
  EXPECT_EQ(level->ObstacleMovmentCase(), M::WAIT_FOR_BOSS);
  EXPECT_TRUE(kraken->GetBossParentGO()->activeSelf());
  EXPECT_EQ(reports, std::vector<std::string>{"6/2/1"});
  // At the easy level attacks are 4 s apart, so 4.1 s passes the first one while its warning is
  // still showing.
  Seconds(4.1f);
  EXPECT_EQ(kraken->attackCount, 1);
  EXPECT_TRUE(kraken->krakenTentaclesIndicator[0]->activeSelf()) << "the first tentacle in range is marked";
  // Still within 1.5 of row 0, so the marked tentacle connects and the shield is spent.
  player->SetPosition({0.f, -0.5f, 0.f});
  Seconds(1.6f);  // 1 s to dodge, 0.5 s of swing
  EXPECT_EQ(log, std::vector<std::string>{"surfer shield off"});
  EXPECT_FALSE(kraken->krakenTentaclesIndicator[0]->activeSelf());
  // The total is now 8.2 s, just past the second attack at 8 s: the gap runs from one attack to
  // the next and is not lengthened by the strike.
  Seconds(2.5f);
  EXPECT_EQ(kraken->attackCount, 2) << "the kraken keeps attacking";
  Seconds(1.6f);
  EXPECT_EQ(Count("surfer falls"), 1);
  // The count jumps from 2 to the full number, which is how a successful hit leaves no further
  // turns.
  EXPECT_EQ(kraken->attackCount, kraken->noOfAttacks) << "an unshielded hit ends the attacks";
}

// Row 0 is 6 units below the surfer, far outside the reach of 1.5. The turn is still used up, so a
// surfer who stays away cannot prolong the fight.
TEST_F(HazardsTest, AKrakenTurnWithoutARowCountsAndARespawnStopsItsClock) {
  player->SetPosition({0.f, 6.f, 0.f});  // above every row
  SpawnableObjectKraken* kraken = Kraken();
  Seconds(4.2f);
  EXPECT_EQ(kraken->attackCount, 1);
  EXPECT_TRUE(std::none_of(kraken->krakenTentaclesIndicator.begin(), kraken->krakenTentaclesIndicator.end(),
                           [](const auto& i) { return i->activeSelf(); }));
  level->ChangeMovement(M::WAIT_FOR_RESPAWN, MovementCause::WipeOut);
  // The timer is compared with its value at the moment of the fall: ten seconds would be enough
  // for two more attacks if it kept running.
  const float clock = kraken->attackTimer;
  Seconds(10.f);
  EXPECT_EQ(kraken->attackTimer, clock);
  EXPECT_EQ(kraken->attackCount, 1);
  EXPECT_EQ(kraken->_bossStatus, SpawnableObjectBoss::BossState::Spawn) << "the boss waits for the continue";
}

TEST_F(HazardsTest, AStrikeLandingDuringARespawnDoesNothingAndTheBossEndsAfterAContinue) {
  SpawnableObjectKraken* kraken = Kraken();
  Seconds(4.1f);  // tentacle 0 is marked for the surfer at row 0
  ASSERT_EQ(kraken->attackCount, 1);
  level->ChangeMovement(M::WAIT_FOR_RESPAWN, MovementCause::WipeOut);
  // Two seconds cover the 1 s of warning and 0.5 s of swing, so the strike has had time to land.
  Seconds(2.f);
  EXPECT_EQ(Count("surfer falls"), 0) << "the strike lands on nobody";
  // Using up the turns by hand spares the test the remaining attacks and leads straight to the
  // ending.
  kraken->attackCount = kraken->noOfAttacks;
  level->ChangeMovement(M::MOVING, MovementCause::Continued);  // a continue that found no boss ahead
  // Allows one full gap between attacks and one full strike before the boss is expected to have
  // ended.
  Seconds(4.1f + 1.6f);
  EXPECT_EQ(kraken->_bossStatus, SpawnableObjectBoss::BossState::End);
  EXPECT_EQ(level->ObstacleMovmentCase(), M::MOVING);
  EXPECT_TRUE(spawner->canSpawnNewOne && spawner->waitForSpawnNewOne) << "the spawner may lay the next part";
  EXPECT_EQ(reports.back(), "6/2/0");
}

TEST_F(HazardsTest, AContinueWaitsForABossOnlyWhileOneIsStillFighting) {
  SpawnableObjectPufferfish* fish = MakeBoss<SpawnableObjectPufferfish>();
  Frames(1);
  spawner->SetUpcomingSpawnTypeIs(SpawnObjectType::BOSS);
  // Both rounds set the upcoming type to COINS and fall the same way; what changes is that the
  // second first marks the fish as finished, after which the continue goes straight back to a
  // moving world.
  for (bool fighting : {true, false}) {
    if (!fighting) fish->SetBossStatus(false);
    spawner->SetUpcomingSpawnTypeIs(SpawnObjectType::COINS);
    level->ChangeMovement(M::WAIT_FOR_RESPAWN, MovementCause::WipeOut);
    spawner->SpawnObjectsOnRespawn();
    EXPECT_EQ(level->ObstacleMovmentCase(), fighting ? M::WAIT_FOR_BOSS : M::MOVING) << fighting;
  }
}

TEST_F(HazardsTest, ABossHoldsAtItsStopPointWhileTheWorldWaitsForAStunt) {
  // The stunt wait begins before the shark exists, so its arrival falls inside the wait from the
  // first frame.
  level->ChangeMovement(M::WAIT_FOR_STUNT, MovementCause::StuntBegan);
  SpawnableObjectShark* shark = MakeBoss<SpawnableObjectShark>();
  // Starting at 0.2 instead of 0 makes any drift, or a snap to the origin, show up in the exact
  // comparison below.
  shark->transform()->SetPosition({0.2f, 0.f, 0.f});
  Seconds(1.f);
  EXPECT_EQ(shark->_bossStatus, SpawnableObjectBoss::BossState::Move);
  EXPECT_EQ(shark->transform()->position().x, 0.2f) << "held at its stop point";
  level->ChangeMovement(M::MOVING, MovementCause::StuntEnded);
  Frames(1);
  EXPECT_EQ(shark->_bossStatus, SpawnableObjectBoss::BossState::Spawn);
  EXPECT_EQ(level->ObstacleMovmentCase(), M::WAIT_FOR_BOSS);
}

TEST_F(HazardsTest, TheSharkFollowsBelowItsCeilingThenBitesWhoeverIsClose) {
  // At height 5 the surfer is well above the shark's ceiling of about 1.1, so the follow has to be
  // cut short by the limit.
  player->SetPosition({2.f, 5.f, 0.f});
  SpawnableObjectShark* shark = MakeBoss<SpawnableObjectShark>([](SpawnableObjectShark* s, tl::Transform* body) {
    s->sharkIndicator = Child(body, "Indicator");
    s->sharkIndicatorExcl = Child(body, "Excl");
    s->sharkMoveSpeed = 20.f;
  });
  float highest = -100.f, lowest = 100.f;
  for (int i = 0; i < 5 * 60; ++i) {
    Frames(1);
    const float y = shark->GetBossParentTrans()->position().y;
    // Only the fifth second is sampled; the first four give the shark time to settle at its
    // height.
    if (i >= 4 * 60) highest = std::max(highest, y), lowest = std::min(lowest, y);
  }
  EXPECT_LT(highest, 1.4f) << "it keeps to about 1.1 however high the surfer rides";
  EXPECT_GT(lowest, 0.9f);
  EXPECT_TRUE(shark->sharkIndicator->activeSelf());
  player->SetPosition({2.f, 0.f, 0.f});  // within 4.5 of the body's mouth, one unit below it
  Seconds(0.8f);
  EXPECT_EQ(Count("surfer falls"), 1);
  EXPECT_FALSE(shark->sharkIndicator->activeSelf());
  Seconds(1.5f);
  // The level changes only now, so the shark has already begun its crossing. It goes on moving
  // through the respawn, but its end has to wait.
  level->ChangeMovement(M::WAIT_FOR_RESPAWN, MovementCause::WipeOut);  // as the HUD does after the fall
  Seconds(1.5f);
  EXPECT_GT(shark->GetBossParentTrans()->position().x, 40.f) << "it crosses toward the surf side";
  EXPECT_EQ(shark->_bossStatus, SpawnableObjectBoss::BossState::Spawn) << "the surfer is down: it waits for the continue";
}

TEST_F(HazardsTest, ThePufferfishSwimsAtItsDrawnHeightAndLetsGoOncePast) {
  // The scripted random source supplies the fish's swimming height, which the test reads back from
  // the body.
  random.values = {-2.f};  // its height
  SpawnableObjectPufferfish* fish = MakeBoss<SpawnableObjectPufferfish>([](SpawnableObjectPufferfish*, tl::Transform* body) {
    body->SetLocalPosition({6.f, 0.f, 0.f});
  });
  Frames(2);
  EXPECT_FALSE(fish->isPufferScared);
  EXPECT_EQ(fish->GetBossParentTrans()->position().y, -2.f);
  // At height −2 the fish is within 4 once x is below √(16 − 4) ≈ 3.46. From 6 that takes about
  // 0.42 s, so it is calm after two frames and scared after another half second.
  Seconds(0.5f);  // 6 units a second toward −X: within 4 of the stop point
  EXPECT_TRUE(fish->isPufferScared);
  EXPECT_EQ(fish->_bossStatus, SpawnableObjectBoss::BossState::Spawn);
  Seconds(2.5f);  // 16 units from x 6 to 10 past the pivot
  EXPECT_EQ(fish->_bossStatus, SpawnableObjectBoss::BossState::End);
  EXPECT_TRUE(reports.empty()) << "the pufferfish reports nothing";
}

TEST_F(HazardsTest, ThePufferfishAttacksFromAnyHeightItDrawsOnEitherSurfSide) {
  struct Case {
    float height, stopHeight;
    int direction;
  };
  // 4.5 below the stop point the fish never comes within 4 of it: it is scared as it reaches it.
  for (const Case& c : {Case{-2.f, 0.f, 1}, Case{-4.f, 0.5f, 1}, Case{-4.f, 0.5f, -1}, Case{1.f, 0.f, -1}}) {
    SCOPED_TRACE("height " + std::to_string(c.height) + ", side " + std::to_string(c.direction));
    hub->playerDirection = c.direction;
    random.values = {c.height};
    SpawnableObjectPufferfish* fish = MakeBoss<SpawnableObjectPufferfish>([&c](SpawnableObjectPufferfish* f, tl::Transform* body) {
      f->stopPosTrans->SetLocalPosition({0.f, c.stopHeight, 0.f});
      // The start is mirrored with the surf side, so the fish swims towards the stop point in both
      // directions.
      body->SetLocalPosition({6.f * static_cast<float>(c.direction), 0.f, 0.f});  // ahead, on the surf side
    });
    // 1.3 s covers 7.8 units, more than the 6 to the stop point. This also reaches the cases that
    // are 4.5 below it and can trigger only on passing.
    Seconds(1.3f);  // 6 units a second
    EXPECT_TRUE(fish->isPufferScared) << "it jumps at the surfer";
    // In all 3.8 s have passed, about 22.8 units, beyond the 16 needed to get 10 past the pivot.
    Seconds(2.5f);
    EXPECT_EQ(fish->_bossStatus, SpawnableObjectBoss::BossState::End) << "and lets the world go";
    EXPECT_EQ(level->ObstacleMovmentCase(), M::MOVING);
    tl::Destroy(fish->gameObject());
    Frames(1);
  }
}

TEST_F(HazardsTest, ThePufferfishSwimsOnlyWhileTheWorldMovesOrWaitsForItAndHoldsThroughARespawn) {
  struct Case {
    const char* name;
    std::vector<std::pair<M, MovementCause>> path;  // from the fish's arrival (WAIT_FOR_BOSS)
    bool swims;
  };
  // The paths all start from a fish that has arrived, and the last state decides: waiting for the
  // boss or moving lets it swim, while a respawn, a stunt or the intro holds it.
  const std::vector<Case> cases = {
      {"waiting for the boss", {}, true},
      {"surfer down", {{M::WAIT_FOR_RESPAWN, MovementCause::WipeOut}}, false},
      {"continued without the boss",
       {{M::WAIT_FOR_RESPAWN, MovementCause::WipeOut}, {M::MOVING, MovementCause::Continued}},
       true},
      {"a stunt after the continue",
       {{M::WAIT_FOR_RESPAWN, MovementCause::WipeOut},
        {M::MOVING, MovementCause::Continued},
        {M::WAIT_FOR_STUNT, MovementCause::StuntBegan}},
       false},
      {"run reset", {{M::WAIT_FOR_INTRO, MovementCause::Reset}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    level->ChangeMovement(M::MOVING, MovementCause::IntroReleased);
    random.values = {-2.f};
    SpawnableObjectPufferfish* fish = MakeBoss<SpawnableObjectPufferfish>([](SpawnableObjectPufferfish*, tl::Transform* body) {
      body->SetLocalPosition({6.f, 0.f, 0.f});
    });
    Frames(1);
    ASSERT_EQ(level->ObstacleMovmentCase(), M::WAIT_FOR_BOSS);
    // ChangeMovement returns whether the step was accepted. Asserting it keeps a refused step from
    // leaving the case in the wrong state.
    for (const auto& [to, cause] : c.path) ASSERT_TRUE(level->ChangeMovement(to, cause));
    // Kept to show that a held fish leaves the world's state alone as well as its own position.
    const M held = level->ObstacleMovmentCase();
    const float x = fish->GetBossParentTrans()->position().x;
    Seconds(4.f);  // long enough at 6 units a second to cross and pass the pivot
    if (c.swims) {
      EXPECT_LT(fish->GetBossParentTrans()->position().x, x);
      EXPECT_EQ(fish->_bossStatus, SpawnableObjectBoss::BossState::End);
    } else {
      EXPECT_EQ(fish->GetBossParentTrans()->position().x, x) << "held where it was";
      EXPECT_EQ(fish->_bossStatus, SpawnableObjectBoss::BossState::Spawn) << "its attack waits for the world";
      EXPECT_EQ(level->ObstacleMovmentCase(), held);
    }
    tl::Destroy(fish->gameObject());
    Frames(1);
    // The cases finish in different states, so a reset followed by the intro's release brings them
    // all back to a moving world.
    level->ChangeMovement(M::WAIT_FOR_INTRO, MovementCause::Reset);
    level->OnIntroReleased();
  }
}

TEST_F(HazardsTest, AfterAContinueThePufferfishHeldThroughTheRespawnAttacksAndLetsTheWorldGo) {
  random.values = {-2.f};
  SpawnableObjectPufferfish* fish = MakeBoss<SpawnableObjectPufferfish>([](SpawnableObjectPufferfish*, tl::Transform* body) {
    body->SetLocalPosition({6.f, 0.f, 0.f});
  });
  Frames(1);
  level->ChangeMovement(M::WAIT_FOR_RESPAWN, MovementCause::WipeOut);
  // Five seconds is nearly twice the time needed to swim 16 units at 6 a second, so a fish that is
  // still calm must have been held.
  Seconds(5.f);
  EXPECT_FALSE(fish->isPufferScared);
  spawner->SetUpcomingSpawnTypeIs(SpawnObjectType::BOSS);  // as the boss part did coming into view
  spawner->SpawnObjectsOnRespawn();  // the continue finds the fish still fighting
  ASSERT_EQ(level->ObstacleMovmentCase(), M::WAIT_FOR_BOSS);
  Seconds(4.f);
  EXPECT_TRUE(fish->isPufferScared) << "the surfer sees its jump";
  EXPECT_EQ(fish->_bossStatus, SpawnableObjectBoss::BossState::End);
  EXPECT_EQ(level->ObstacleMovmentCase(), M::MOVING);
}

// Adds the game camera that the volcano zooms and shakes. The start size of 6.6 and x of 0 are the
// values it has to return to.
class VolcanoTest : public HazardsTest {
 protected:
  VolcanoTest() {
    tl::GameObject* camObject = tl::CreateGameObject("GameCamera");
    camObject->transform()->SetPosition({0.f, -1.5f, -10.f});
    cam = camObject->AddComponent<tl::Camera>();
    cam->orthographicSize = 6.6f;
    // The boss reaches the camera through the hub, so it must be set before a volcano is made.
    hub->gamePlayCamera = camObject;
  }
  SpawnableObjectLavaRocks* Volcano() {
    return MakeBoss<SpawnableObjectLavaRocks>([this](SpawnableObjectLavaRocks* v, tl::Transform* body) {
      body->SetLocalPosition({6.f, 3.f, 0.f});
      tl::Transform* part = v->transform();
      tl::GameObject* rock = Child(part, "Rock");
      Child(rock->transform(), "Sprite");
      rock->AddComponent<LavaRockMovement>()->rockSpeed = 40.f;
      // This rock is the template and stays inactive; the rocks that fly are active copies, which
      // is how Rocks tells them apart.
      rock->SetActive(false);
      v->lavaRockGO = rock;
      tl::GameObject* indicator = Child(part, "Indicator");
      Child(indicator->transform(), "Excl");
      indicator->SetActive(false);
      v->blinkIndicator = indicator;
      v->rockShadow = Child(part, "Shadow");
      v->rockShadow->SetActive(false);
      mountain = Child(part, "Mountain")->AddComponent<ObstacleFowardMove>();
      v->lavaMountainGO = mountain;
    });
  }
  // Counts the part's direct children that carry LavaRockMovement and are active. Each test yields
  // 0 or 1, so the sum is the number of rocks in play.
  int Rocks(const SpawnableObjectLavaRocks* v) const {
    int n = 0;
    for (tl::Transform* c : v->transform()->children()) n += c->gameObject()->GetComponent<LavaRockMovement>() && c->gameObject()->activeSelf();
    return n;
  }
  tl::Camera* cam = nullptr;
  ObstacleFowardMove* mountain = nullptr;
};

TEST_F(VolcanoTest, TheCameraZoomsAndShakesAndEndsWhereItBegan) {
  SpawnableObjectLavaRocks* volcano = Volcano();
  // Ten frames land in the middle of the effect, when the view is narrowed and shifted sideways;
  // one second later it must be fully undone.
  Frames(10);
  EXPECT_LT(cam->orthographicSize, 6.6f);
  EXPECT_NE(cam->transform()->position().x, 0.f) << "shaking";
  Seconds(1.f);
  EXPECT_FLOAT_EQ(cam->orthographicSize, 6.6f);
  EXPECT_FLOAT_EQ(cam->transform()->position().x, 0.f);
  (void)volcano;
}

TEST_F(VolcanoTest, ASurferOutOfTheBandDrawsNoRockButTheTurnCounts) {
  player->SetPosition({0.f, 2.25f, 0.f});
  SpawnableObjectLavaRocks* volcano = Volcano();
  Seconds(0.6f);
  EXPECT_EQ(Rocks(volcano), 0) << "2.25 is above the band";
  // 2.2 and 2.25 lie on either side of the band's upper limit, so a small move is enough for the
  // next turn to fire.
  player->SetPosition({0.f, 2.2f, 0.f});
  Seconds(2.f);  // the second turn
  EXPECT_GE(Rocks(volcano), 1);
}

TEST_F(VolcanoTest, AContinueEndsTheRandomRocksAndTheBossEndsThreeSecondsAfterTheWorldIsBack) {
  // At height 10 the surfer is above the band, which leaves only the random rocks to be counted.
  player->SetPosition({0.f, 10.f, 0.f});  // no aimed rocks
  SpawnableObjectLavaRocks* volcano = Volcano();
  Seconds(2.8f);  // random rocks started at 2 s
  level->ChangeMovement(M::WAIT_FOR_RESPAWN, MovementCause::WipeOut);
  Seconds(1.f);
  // The respawn takes the counter straight to its target, so no random rocks are still owed after
  // the continue.
  EXPECT_EQ(volcano->curRockCount, volcano->randomRockCount);
  spawner->SetUpcomingSpawnTypeIs(SpawnObjectType::COINS);
  spawner->SpawnObjectsOnRespawn();
  ASSERT_EQ(level->ObstacleMovmentCase(), M::WAIT_FOR_BOSS);
  // The two waits bracket the delay: at 2.9 s after the continue the boss is still there, at 3.1 s
  // it has ended.
  Seconds(2.9f);
  EXPECT_EQ(volcano->_bossStatus, SpawnableObjectBoss::BossState::Spawn);
  Seconds(0.2f);
  EXPECT_EQ(volcano->_bossStatus, SpawnableObjectBoss::BossState::End);
  EXPECT_TRUE(mountain->canMoveForward) << "the mountain drives on";
  EXPECT_EQ(reports, (std::vector<std::string>{"6/3/1", "6/3/0"}));
}

TEST_F(HazardsTest, TheShipFiresItsTurnsAndAShotFromItsTargetLandsAtOnce) {
  player->SetPosition({0.f, -7.f, 0.f});  // below the band: turns pass without shots
  SpawnableObjectPirateShip* ship = MakeBoss<SpawnableObjectPirateShip>([](SpawnableObjectPirateShip* s, tl::Transform* body) {
    s->pirateShip = Child(body, "Ship", {5.f, 0.f, 0.f})->transform();
    tl::GameObject* ball = Child(s->transform(), "Ball");
    Child(ball->transform(), "Sprite");
    ball->AddComponent<CannonBallMovement>();
    ball->SetActive(false);
    s->CannonBallPrefab = ball;
    s->mortarShootPosition = Child(body, "Mortar")->transform();
  });
  Seconds(2.1f + 4 * 2.f);
  // The count reaches the four turns of the easy level although no shot was fired, because a
  // surfer out of range still uses up turns.
  EXPECT_EQ(ship->attackCount, 4);
  EXPECT_NEAR(ship->pirateShip->localPosition().x, 0.f, 0.05f) << "settled in place while firing";
  // The wait covers the gap after the last turn and the time before the ship gives up; by then it
  // has moved back past its starting offset of 5.
  Seconds(2.f + 3.2f);
  EXPECT_EQ(ship->_bossStatus, SpawnableObjectBoss::BossState::End);
  EXPECT_GT(ship->pirateShip->localPosition().x, 5.f) << "sailing off";

  // A ball whose target is where it is fired has no way to go and lands at once.
  tl::GameObject* ballObject = tl::CreateGameObject("Ball");
  Child(ballObject->transform(), "Sprite");
  auto* ball = ballObject->AddComponent<CannonBallMovement>();
  Frames(1);
  // The target equals the ball's own position, so the distance is zero. The ball must finish
  // without dividing its progress by it, and curPercentage stays at 0.
  ball->SetTargetPos(nullptr, {0.f, 0.f}, nullptr, nullptr, nullptr);
  Frames(1);
  EXPECT_TRUE(ball->istargetReached);
  EXPECT_EQ(ball->curPercentage, 0.f);
}

TEST_F(HazardsTest, ANearMissIsReportedOncePerObstacleLifeAndAgainForACountingShark) {
  struct Case {
    Obstacles obstacle;
    bool counts;
    int reportsAfterThreeFrames;
  };
  // A repeat needs both conditions: the obstacle is a shark and the mission answers that it
  // counts. A counting cone and a shark that does not count each report once in three frames.
  for (const Case& c : {Case{Obstacles::Cone, true, 1}, Case{Obstacles::Shark, false, 1}, Case{Obstacles::Shark, true, 3}}) {
    reports.clear();
    missions.counts = c.counts;
    tl::GameObject* go = tl::CreateGameObject("Obstacle");
    // Half a unit from the surfer at the origin, inside the near-miss range of 1 on every frame.
    go->transform()->SetPosition({0.5f, 0.f, 0.f});
    auto* near = go->AddComponent<ObstaclesBehaviour>();
    near->obstacle = c.obstacle;
    near->nearMissRange = 1.f;
    Frames(3);
    EXPECT_EQ(static_cast<int>(reports.size()), c.reportsAfterThreeFrames) << static_cast<int>(c.obstacle);
    if (!reports.empty()) {
      EXPECT_EQ(reports[0], "2/" + std::to_string(static_cast<int>(c.obstacle)) + "/0");
    }
    // Switching the object off and on begins a new life and clears the memory of having reported.
    go->SetActive(false);
    go->SetActive(true);
    reports.clear();
    missions.counts = false;
    Frames(1);
    EXPECT_EQ(reports.size(), 1u) << "a new life reports again";
    tl::Destroy(go);
    Frames(1);
  }
}

TEST_F(HazardsTest, DuringATrickOnlyObstaclesBeforeTheSpawnStartTurnIntoCoins) {
  player->SetPosition({0.f, 50.f, 0.f});  // no near misses
  tl::GameObject* zone = tl::CreateGameObject("InWaveZone");
  spawner->InWaveZoneSprite = zone;
  tl::GameObject* zoneCol = Child(zone->transform(), "Zone");
  // The zone spans x −20 to 20 and y −0.5 to 0.5, so both obstacles are inside it and only the
  // spawn start at 14 separates them.
  zoneCol->AddComponent<tl::BoxCollider2D>()->SetSize({40.f, 1.f});
  // The spawner finds the zone's collider when it wakes; a test made after that hands it over.
  spawner->Awake();
  Frames(2);
  std::vector<ObstaclesBehaviour*> obstacles;
  for (float x : {5.f, 16.f}) {
    tl::GameObject* slot = tl::CreateGameObject("Slot");
    slot->transform()->SetPosition({x, 0.2f, 0.f});
    tl::GameObject* go = Child(slot->transform(), "Obstacle");
    // The visual must be the obstacle's first child, since the checks below read it as child 0.
    Child(go->transform(), "Visual");
    auto* o = go->AddComponent<ObstaclesBehaviour>();
    o->coinAsset = "coin";
    obstacles.push_back(o);
  }
  Frames(1);
  GameManager::InWaveZoneEvent.Raise(true);
  Frames(2);
  // The obstacle at 5 drops its coin; the one at 16 is beyond the spawn start and asks for none.
  EXPECT_EQ(made, std::vector<std::string>{"coin"});
  EXPECT_FALSE(obstacles[0]->transform()->GetChild(0)->gameObject()->activeSelf()) << "its visual is hidden";
  EXPECT_TRUE(obstacles[1]->transform()->GetChild(0)->gameObject()->activeSelf()) << "beyond the spawn start";
  obstacles[0]->gameObject()->SetActive(false);
  // The list records what was created and is not shortened when the coin is put away; the
  // obstacle's own reference is what becomes null.
  EXPECT_FALSE(made.empty());
  EXPECT_EQ(obstacles[0]->droppedCoin(), nullptr) << "put away with the obstacle";
}

TEST_F(HazardsTest, ALandSectionPlacesItsExtraOneTimeInFiveAndAnEmptyListIsAContentError) {
  struct Case {
    float toss;
    std::vector<std::string> templates;
    std::vector<std::string> made;
  };
  // The toss must be strictly above 0.8: 0.81 places an extra and 0.8 does not. The last row
  // passes the toss with an empty list, so nothing is created and no template is indexed.
  for (const Case& c : {Case{0.81f, {"cone", "crate"}, {"crate"}}, Case{0.8f, {"cone", "crate"}, {}}, Case{0.99f, {}, {}}}) {
    made.clear();
    // Both draws are index 1, which picks "crate" from the list and the second slot as its parent.
    random.values = {1.f, 1.f};  // template 1, slot 1
    random.tosses = {c.toss};
    tl::GameObject* go = tl::CreateGameObject("Land");
    go->SetActive(false);
    auto* land = go->AddComponent<LandObstacleController>();
    land->landObstacles = c.templates;
    for (int i = 0; i < 2; ++i) land->possiblePlacementPositions.emplace_back(Child(go->transform(), "Slot")->transform());
    go->SetActive(true);
    Frames(1);
    EXPECT_EQ(made, c.made) << c.toss;
    if (!c.made.empty()) {
      ASSERT_NE(land->obstacle(), nullptr);
      EXPECT_EQ(land->obstacle()->transform()->parent(), land->possiblePlacementPositions[1].Get());
      // Deactivating the section is enough to drop the extra, so a section that is used again does
      // not keep an old one.
      go->SetActive(false);
      Frames(1);
      EXPECT_EQ(land->obstacle(), nullptr) << "taken away with the section";
    }
    tl::Destroy(go);
  }
}

}  // namespace
