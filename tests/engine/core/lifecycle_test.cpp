/*
 * Pins down when component hooks run and how transforms behave. A probe component writes each hook
 * call to a shared log, and the tests compare the whole log, so an extra or misplaced call fails
 * as surely as a missing one. The fixture points the log at its own vector, loads an empty scene
 * and shuts the engine down before letting go of the log. The transform tests need no log and
 * create just an engine; they cover reparenting, rotation, lookups and sibling order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"

namespace {

using namespace tl;

// AddComponent creates the probe and runs its first hooks before the test gets hold of it, so the
// log is reached through a global. It must be set before a probe is added.
std::vector<std::string>* g_log = nullptr;

struct Probe : Component {
  // Can only be changed after AddComponent returns, so on an active object Awake and OnEnable are
  // logged under "p" whatever the test sets later.
  std::string id = "p";
  void Awake() override { g_log->push_back(id + ".Awake"); }
  void OnEnable() override { g_log->push_back(id + ".OnEnable"); }
  void Start() override { g_log->push_back(id + ".Start"); }
  void Update() override { g_log->push_back(id + ".Update"); }
  void LateUpdate() override { g_log->push_back(id + ".LateUpdate"); }
  void OnDisable() override { g_log->push_back(id + ".OnDisable"); }
  void OnDestroy() override { g_log->push_back(id + ".OnDestroy"); }
};

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set first, so hooks that run from here on have somewhere to write.
    g_log = &log;
    engine.scenes().RegisterScene("Lobby", 0, nullptr);
    engine.scenes().LoadScene("Lobby");
  }
  void TearDown() override {
    // Shutdown may still run OnDisable and OnDestroy on live probes, so the log pointer is cleared
    // only afterwards.
    engine.Shutdown();
    g_log = nullptr;
  }
  // Declared before the engine and so destroyed after it.
  std::vector<std::string> log;
  Engine engine;
};

TEST_F(Lifecycle, AddingToAnActiveObjectWakesAndEnablesAtOnceAndStartsBeforeTheFirstUpdate) {
  GameObject* go = CreateGameObject("A");
  go->AddComponent<Probe>();
  // Start is missing here: it waits for the next Tick, where it comes before the first Update.
  EXPECT_EQ(log, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
  engine.Tick();
  EXPECT_EQ(log, (std::vector<std::string>{"p.Awake", "p.OnEnable", "p.Start", "p.Update", "p.LateUpdate"}));
}

TEST_F(Lifecycle, AComponentOnAnInactiveObjectWakesOnItsFirstActivationOnly) {
  GameObject* go = CreateGameObject("A");
  go->SetActive(false);
  go->AddComponent<Probe>();
  // Even Awake is held back while the object is inactive.
  EXPECT_TRUE(log.empty());
  go->SetActive(true);
  go->SetActive(false);
  go->SetActive(true);
  // The second activation brings only OnEnable, because Awake runs once in a component's life.
  EXPECT_EQ(log, (std::vector<std::string>{"p.Awake", "p.OnEnable", "p.OnDisable", "p.OnEnable"}));
}

TEST_F(Lifecycle, DeactivatingAParentDisablesTheChildrenAndDisabledComponentsGetNoUpdate) {
  GameObject* parent = CreateGameObject("P");
  GameObject* child = CreateGameObject("C", parent->transform());
  auto* probe = child->AddComponent<Probe>();
  engine.Tick();
  log.clear();
  parent->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  // The child's own flag is untouched, so it comes back by itself when the parent is activated
  // again.
  EXPECT_TRUE(child->activeSelf());
  engine.Tick();
  parent->SetActive(true);
  // The object is active again, so only the component's own switch keeps Update away in the next
  // Tick.
  probe->SetEnabled(false);
  engine.Tick();
  // Neither Tick added a line: the first ran with the parent inactive, the second with the
  // component disabled.
  EXPECT_EQ(log, (std::vector<std::string>{"p.OnDisable", "p.OnEnable", "p.OnDisable"}));
}

TEST_F(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrameAndRefsReadNull) {
  GameObject* parent = CreateGameObject("P");
  GameObject* child = CreateGameObject("C", parent->transform());
  auto* a = parent->AddComponent<Probe>();
  auto* b = child->AddComponent<Probe>();
  a->id = "a";
  b->id = "b";
  // A Ref turns false once its target is destroyed, where the raw pointers a and b would dangle.
  Ref<Probe> refB = b;
  Ref<GameObject> refParent = parent;
  engine.Tick();
  log.clear();
  Destroy(parent);
  EXPECT_TRUE(refB);  // still there until the frame ends
  // The frame's end carries out the destruction. OnDisable goes from parent to child and OnDestroy
  // from child to parent, so a parent's OnDestroy runs after its children's.
  engine.Tick();
  EXPECT_FALSE(refB);
  EXPECT_FALSE(refParent);
  // Destroyed during the frame: no Update that frame for lookups, then disable and destroy hooks.
  EXPECT_EQ(log, (std::vector<std::string>{"a.OnDisable", "b.OnDisable", "b.OnDestroy", "a.OnDestroy"}));
}

TEST_F(Lifecycle, OnDestroyRunsOnlyForComponentsThatWoke) {
  GameObject* go = CreateGameObject("A");
  go->SetActive(false);
  go->AddComponent<Probe>();
  Destroy(go);
  engine.Tick();
  // The probe never woke, so it has nothing to undo and no hook runs, not even OnDestroy.
  EXPECT_TRUE(log.empty());
}

TEST_F(Lifecycle, AComponentAddedDuringUpdateStartsNextFrame) {
  struct Spawner : Component {
    // Limits the spawner to one probe; without it each Tick would add another and lengthen the
    // log.
    bool done = false;
    void Update() override {
      if (done) return;
      done = true;
      gameObject()->AddComponent<Probe>()->id = "late";
    }
  };
  CreateGameObject("A")->AddComponent<Spawner>();
  // The first Tick adds the probe, which only wakes and is enabled. The second gives it Start,
  // Update and LateUpdate, and the third shows that Start is not repeated.
  engine.Tick();
  engine.Tick();
  engine.Tick();
  // (Awake ran before the id was set.)
  EXPECT_EQ(log, (std::vector<std::string>{"p.Awake", "p.OnEnable", "late.Start", "late.Update",
                                           "late.LateUpdate", "late.Update", "late.LateUpdate"}));
}

TEST(TransformTest, ReparentKeepsWorldOrLocalPlacement) {
  Engine engine;
  GameObject* a = CreateGameObject("A");
  GameObject* b = CreateGameObject("B");
  a->transform()->SetPosition({10, 0, 0});
  a->transform()->SetLocalScale({2, 2, 2});
  b->transform()->SetPosition({4, 2, 0});

  // With true the world placement is kept and the local one recomputed: (4 - 10) / 2 = -3. The
  // local scale becomes 0.5 to cancel the parent's 2, so the world scale stays 1.
  b->transform()->SetParent(a->transform(), true);
  EXPECT_NEAR(b->transform()->position().x, 4, 1e-5);
  EXPECT_NEAR(b->transform()->localPosition().x, -3, 1e-5);
  EXPECT_NEAR(b->transform()->lossyScale().x, 1, 1e-5);

  // With false the local values are kept, so without a parent the local x of -3 becomes the world
  // x.
  b->transform()->SetParent(nullptr, false);
  EXPECT_NEAR(b->transform()->position().x, -3, 1e-5);
}

TEST(TransformTest, RotationComposesAndPointsTransform) {
  Engine engine;
  GameObject* a = CreateGameObject("A");
  GameObject* b = CreateGameObject("B", a->transform());
  // A quarter turn about z carries the child's local (1, 0, 0) to (0, 1, 0) in the world.
  a->transform()->SetLocalEulerAngles({0, 0, 90});
  b->transform()->SetLocalPosition({1, 0, 0});
  glm::vec3 p = b->transform()->position();
  EXPECT_NEAR(p.x, 0, 1e-5);
  EXPECT_NEAR(p.y, 1, 1e-5);
  EXPECT_NEAR(a->transform()->localEulerAngles().z, 90, 1e-3);
  // The inverse takes the world point back to the child's local x of 1.
  EXPECT_NEAR(a->transform()->InverseTransformPoint(p).x, 1, 1e-5);
}

TEST(TransformTest, FindsByPathAndDeepNameAndOrdersSiblings) {
  Engine engine;
  GameObject* root = CreateGameObject("Root");
  GameObject* panel = CreateGameObject("Panel", root->transform());
  GameObject* title = CreateGameObject("Title", panel->transform());
  GameObject* other = CreateGameObject("Other", root->transform());
  EXPECT_EQ(root->transform()->Find("Panel/Title"), title->transform());
  // An empty path means the transform itself.
  EXPECT_EQ(root->transform()->Find(""), root->transform());
  EXPECT_EQ(root->transform()->Find("Panel/Missing"), nullptr);
  // FindDeep needs only the name and searches below the direct children, where Find needs the
  // path.
  EXPECT_EQ(root->transform()->FindDeep("Title"), title->transform());
  // Panel was created first and has index 0. Moving Other to the front then changes what
  // GetChild(0) returns.
  EXPECT_EQ(other->transform()->GetSiblingIndex(), 1);
  other->transform()->SetAsFirstSibling();
  EXPECT_EQ(root->transform()->GetChild(0), other->transform());
  // The path leaves out the starting transform, so Find on the root accepts it unchanged.
  EXPECT_EQ(title->transform()->PathFrom(root->transform()), "Panel/Title");
  // A parent cannot become the child of its own descendant.
  root->transform()->SetParent(title->transform());
  // The request is refused and root stays at the top; accepting it would make a loop in the
  // hierarchy.
  EXPECT_EQ(root->transform()->parent(), nullptr);
}

TEST(TransformTest, GetComponentInChildrenSkipsInactiveUnlessAsked) {
  struct Marker : Component {};
  Engine engine;
  GameObject* root = CreateGameObject("Root");
  GameObject* kid = CreateGameObject("Kid", root->transform());
  auto* marker = kid->AddComponent<Marker>();
  kid->SetActive(false);
  EXPECT_EQ(root->GetComponentInChildren<Marker>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<Marker>(true), marker);
  // The search upwards begins with the object itself, so the inactive kid finds its own transform
  // and not the root's.
  EXPECT_EQ(kid->GetComponentInParent<Transform>(), kid->transform());
}

}  // namespace
