/*
 * Runs 2D physics inside a real engine and checks motion, contact callbacks, ray casts and layer
 * rules. The fixture loads a scene before a test creates its objects, and Steps then advances the
 * engine by one fixed step per frame, so a test knows exactly how many physics steps have run.
 * Recorder turns the callbacks an object receives into text entries, which the tests compare as a
 * whole list or count. Gravity is set through a static call, so tests that depend on its value set
 * it themselves first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/physics/collider_2d.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/physics/rigidbody_2d.hpp"

namespace {

using namespace tl;

// Entries keep the order of the callbacks and name the other side: "enter Coin" in the player's
// log goes with "enter Player" in the coin's log.
struct Recorder : Component {
  std::vector<std::string> log;
  void OnTriggerEnter2D(Collider2D* o) override { log.push_back("enter " + o->name()); }
  void OnTriggerStay2D(Collider2D* o) override { log.push_back("stay " + o->name()); }
  void OnTriggerExit2D(Collider2D* o) override { log.push_back("exit " + o->name()); }
  void OnCollisionEnter2D(const Collision2D& c) override { log.push_back("hit " + c.otherCollider->name()); }
  void OnCollisionExit2D(const Collision2D& c) override { log.push_back("unhit " + c.otherCollider->name()); }
  // Compares whole entries, so counting "hit Ground" does not pick up "unhit Ground".
  int Count(const std::string& entry) const { return static_cast<int>(std::count(log.begin(), log.end(), entry)); }
};

class Physics : public ::testing::Test {
 protected:
  Physics() {
    engine.scenes().RegisterScene("Game", 1, nullptr);
    engine.scenes().LoadScene("Game");
  }
  void Steps(int n) {
    // One frame of exactly one fixed step each.
    for (int i = 0; i < n; ++i) engine.Tick(Clock::kDefaultFixedDeltaTime);
  }
  Engine engine;
};

TEST_F(Physics, ABodyUnderGravityAndAnImpulseMatchesTheClosedForm) {
  Physics2D::SetGravity({0, -10});
  GameObject* go = CreateGameObject("Ball");
  auto* rb = go->AddComponent<Rigidbody2D>();
  go->AddComponent<CircleCollider2D>();
  // The mass has to be 2 when the impulse acts, or the expected starting velocity of (2, 3) would
  // not hold.
  rb->SetMass(2.f);
  rb->SetGravityScale(0.5f);
  rb->AddForce({4, 6}, ForceMode2D::Impulse);  // v0 = J / m = (2, 3)
  const int n = 25;
  Steps(n);
  const float t = n * Clock::kDefaultFixedDeltaTime;
  EXPECT_NEAR(rb->velocity().x, 2.f, 1e-4);
  // Gravity of -10 at scale 0.5 pulls with -5, so the upward speed is 3 - 5t.
  EXPECT_NEAR(rb->velocity().y, 3.f - 0.5f * 10.f * t, 1e-4);
  // Semi-implicit Euler: y = Σ v_i dt with v_i = v0 + g·i·dt.
  const float dt = Clock::kDefaultFixedDeltaTime;
  // The sum of i from 1 to n is n(n+1)/2, which is 325 for n = 25. The fall is therefore 1625·dt²,
  // not the 1562.5·dt² of the continuous formula 2.5·t².
  const float y = 3.f * t - 5.f * dt * dt * n * (n + 1) / 2.f;
  EXPECT_NEAR(go->transform()->position().y, y, 1e-3);
  EXPECT_NEAR(go->transform()->position().x, 2.f * t, 1e-3);
}

TEST_F(Physics, NoStepHappensWhileTimeStandsStill) {
  GameObject* go = CreateGameObject("Ball");
  auto* rb = go->AddComponent<Rigidbody2D>();
  go->AddComponent<BoxCollider2D>();
  // Frames still run, but at scale 0 they add no game time for a fixed step to use. A body that is
  // never stepped keeps its starting velocity, so comparing with exact zero is fine.
  Time::SetTimeScale(0);
  engine.TickFrames(30);
  EXPECT_EQ(rb->velocity(), glm::vec2(0, 0));
}

TEST_F(Physics, ATriggerReportsEnterAndExitOnceEachAfterTheStepAndExitOnDisable) {
  // Without gravity the player stays at the origin, so only moving or disabling the coin can
  // change the contact.
  Physics2D::SetGravity({0, 0});
  GameObject* player = CreateGameObject("Player");
  auto* rb = player->AddComponent<Rigidbody2D>();
  player->AddComponent<BoxCollider2D>();
  auto* rec = player->AddComponent<Recorder>();

  GameObject* coin = CreateGameObject("Coin");  // static, moved by its transform like scrolling parts
  coin->transform()->SetPosition({5, 0, 0});
  auto* coinShape = coin->AddComponent<CircleCollider2D>();
  coinShape->SetIsTrigger(true);
  auto* coinRec = coin->AddComponent<Recorder>();
  (void)rb;

  Steps(2);
  EXPECT_TRUE(rec->log.empty());
  // Setting the transform between steps is enough: the next step sees the overlap and tells both
  // objects.
  coin->transform()->SetPosition({0.2f, 0, 0});
  Steps(1);
  // Comparing the whole log also shows that no "stay" is sent in the step that sends "enter".
  EXPECT_EQ(rec->log, (std::vector<std::string>{"enter Coin"}));
  EXPECT_EQ(coinRec->log, (std::vector<std::string>{"enter Player"}));
  Steps(3);
  // The three steps after the entering one give one "stay" each and no second "enter".
  EXPECT_EQ(rec->Count("stay Coin"), 3);
  EXPECT_EQ(rec->Count("enter Coin"), 1);

  coinShape->SetEnabled(false);
  EXPECT_EQ(rec->Count("exit Coin"), 0);  // queued, not sent from inside game code
  Steps(1);
  EXPECT_EQ(rec->Count("exit Coin"), 1);
  Steps(3);
  EXPECT_EQ(rec->Count("exit Coin"), 1);
  EXPECT_EQ(rec->Count("enter Coin"), 1);
}

TEST_F(Physics, CollisionsReachTheColliderObjectAndItsBodyObjectAndASensorCanBeSwitched) {
  Physics2D::SetGravity({0, -10});
  GameObject* surfer = CreateGameObject("Surfer");
  auto* rb = surfer->AddComponent<Rigidbody2D>();
  // Keeps the board level under the surfer, which the resting height below relies on.
  rb->SetFixedRotation(true);
  auto* bodyRec = surfer->AddComponent<Recorder>();
  // The board has the collider but no body of its own; it belongs to its parent's body. That is
  // why both recorders must hear of the same hit.
  GameObject* board = CreateGameObject("Board", surfer->transform());
  board->transform()->SetLocalPosition({0, -0.5f, 0});
  board->AddComponent<BoxCollider2D>()->SetSize({1, 0.2f});
  auto* boardRec = board->AddComponent<Recorder>();

  GameObject* ground = CreateGameObject("Ground");
  ground->transform()->SetPosition({0, -2, 0});
  auto* groundShape = ground->AddComponent<BoxCollider2D>();
  groundShape->SetSize({20, 1});

  Steps(60);
  EXPECT_EQ(bodyRec->Count("hit Ground"), 1);
  EXPECT_EQ(boardRec->Count("hit Ground"), 1);
  // The ground's centre is at -2 with half height 0.5, so its top is at -1.5. The board's half
  // height of 0.1 puts its centre at -1.4.
  EXPECT_NEAR(board->transform()->position().y, -1.5f + 0.1f, 0.05f);  // resting on the ground's top

  // The collider is switched while the board rests on it, so an existing solid contact has to give
  // way too. The surfer starts this fall from about -0.9.
  groundShape->SetIsTrigger(true);  // now the surfer falls through it
  Steps(60);
  EXPECT_LT(surfer->transform()->position().y, -3.f);
}

TEST_F(Physics, TheRayCastFindsTheClosestHitInItsMask) {
  auto wall = [](const char* name, float x, int layer) {
    GameObject* go = CreateGameObject(name);
    go->SetLayer(layer);
    go->transform()->SetPosition({x, 0, 0});
    go->AddComponent<BoxCollider2D>();
    return go;
  };
  wall("Near", 3, 8);
  wall("Far", 6, 9);
  Steps(1);
  // Bit n of the mask selects layer n. With both walls in the mask the nearer one wins; 1 << 9
  // looks past Near on layer 8 and finds Far; 1 << 4 matches neither wall.
  struct Case {
    std::uint32_t mask;
    const char* expected;
  } cases[] = {{0xFFFFFFFFu, "Near"}, {1u << 9, "Far"}, {1u << 4, nullptr}};
  for (const Case& c : cases) {
    RaycastHit2D hit = Physics2D::Raycast({0, 0}, {1, 0}, 20, c.mask);
    if (!c.expected) {
      EXPECT_FALSE(hit) << c.mask;
      continue;
    }
    ASSERT_TRUE(hit) << c.mask;
    EXPECT_EQ(hit.collider->name(), c.expected);
    // The walls are one unit wide, so those centred at 3 and 6 show their left faces at 2.5 and
    // 5.5. The normal points back towards the ray's start.
    EXPECT_NEAR(hit.point.x, c.expected == std::string("Near") ? 2.5f : 5.5f, 0.02f);
    EXPECT_NEAR(hit.normal.x, -1.f, 1e-4);
  }
  // A ray of length 2 ends before the nearest face at 2.5.
  EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, 2.f));
}

TEST_F(Physics, IgnoredLayersPassThroughEachOther) {
  Physics2D::SetGravity({0, -10});
  Physics2D::IgnoreLayerCollision(3, 4);
  GameObject* ball = CreateGameObject("Ball");
  ball->SetLayer(3);
  ball->AddComponent<Rigidbody2D>();
  ball->AddComponent<CircleCollider2D>();
  GameObject* floor = CreateGameObject("Floor");
  floor->SetLayer(4);
  floor->transform()->SetPosition({0, -2, 0});
  floor->AddComponent<BoxCollider2D>()->SetSize({10, 1});
  Steps(60);
  // The floor spans -2.5 to -1.5, so a ball below -3 has gone right through it, not just sunk in.
  EXPECT_LT(ball->transform()->position().y, -3.f);
}

// Both objects are left at the origin, so they overlap from the first step.
TEST_F(Physics, DestroyingAnObjectEndsItsContactsAndItsBody) {
  Physics2D::SetGravity({0, 0});
  GameObject* a = CreateGameObject("A");
  a->AddComponent<Rigidbody2D>();
  a->AddComponent<BoxCollider2D>()->SetIsTrigger(true);
  auto* rec = a->AddComponent<Recorder>();
  GameObject* b = CreateGameObject("B");
  b->AddComponent<BoxCollider2D>();
  Steps(1);
  EXPECT_EQ(rec->Count("enter B"), 1);
  Destroy(b);
  Steps(2);
  // B is gone before the exit could be told, so A hears nothing more of it.
  EXPECT_EQ(rec->Count("exit B"), 0);
  // A pair left in this list would still refer to the destroyed object's collider.
  EXPECT_EQ(PhysicsWorld2D::Get().touching().size(), 0u);
}

}  // namespace
