/*
 * Tests events and scene loading. The event tests change the listener list while a raise is
 * running and let a subscription outlive its event. The scene tests register two scenes whose
 * builders create manager components, then load and unload them and check which managers survive.
 * Scene work requested asynchronously happens inside a later Tick, so the tests tick between a
 * request and its checks. The managers keep static instance pointers, which outlast a single test
 * and must be null again when the engine has shut down.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/event.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/singleton.hpp"

namespace {

using namespace tl;

TEST(EventTest, ListenersRunInOrderAndMayUnsubscribeDuringARaise) {
  Event<int> e;
  std::vector<std::string> log;
  // Declared before the first listener, which captures it by reference; the real id arrives only
  // when the second listener is added.
  Event<int>::ListenerId second = 0;
  e.AddListener([&](int v) {
    log.push_back("a" + std::to_string(v));
    e.RemoveListener(second);  // removes the next one before it runs
  });
  second = e.AddListener([&](int v) { log.push_back("b" + std::to_string(v)); });
  e.AddListener([&](int v) {
    log.push_back("c" + std::to_string(v));
    // A listener added during a raise waits for the next one. Raise(2) therefore calls the one
    // added in Raise(1), while the one added in Raise(2) stays silent.
    e.AddListener([&](int w) { log.push_back("late" + std::to_string(w)); });
  });
  e.Raise(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "c1"}));
  log.clear();
  // The first listener now removes an id that is already gone, which must do nothing.
  e.Raise(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a2", "c2", "late2"}));
}

TEST(EventTest, ASubscriptionEndsWithItsScopeAndMayOutliveTheEvent) {
  int calls = 0;
  // Declared outside the event's scope so that the event is destroyed first.
  Subscription outlives;
  {
    Event<> e;
    {
      Subscription s = e.Subscribe([&] { ++calls; });
      e.Raise();
    }
    // The subscription has gone out of scope, so this raise must not reach the counter.
    e.Raise();
    outlives = e.Subscribe([&] { ++calls; });
  }
  // Reset has to cope with an event that no longer exists.
  outlives.Reset();
  EXPECT_EQ(calls, 1);
}

// Managers as the game has them: a first-wins persistent one, a last-wins hub and a game-scene one.
struct Persistent : Component {
  static inline Persistent* instance = nullptr;
  bool kept = false;
  // The first instance keeps the claim and its object moves to the persistent scene. A later copy
  // loses and is destroyed at the end of the frame.
  void Awake() override { kept = ClaimPersistentSingleton(instance, this); }
  // Losing copies get here too, so the release must clear the pointer only when it still refers to
  // this component.
  void OnDestroy() override { ReleaseSingleton(instance, this); }
};
struct Hub : Component {
  static inline Hub* instance = nullptr;
  // A newer hub takes over the pointer, so the older one's OnDestroy must not clear it.
  void Awake() override { ClaimLastWinsSingleton(instance, this); }
  void OnDestroy() override { ReleaseSingleton(instance, this); }
};
struct GameSceneManager : Component {
  static inline GameSceneManager* instance = nullptr;
  // A plain assignment is enough, since this manager lives and dies with its scene.
  void Awake() override { instance = this; }
  void OnDestroy() override { ReleaseSingleton(instance, this); }
};

class Scenes : public ::testing::Test {
 protected:
  // The builders run on each load, so loading Lobby twice creates a second set of managers.
  Scenes() {
    engine.scenes().RegisterScene("Lobby", 0, [](Scene&) {
      CreateGameObject("Managers")->AddComponent<Persistent>();
      CreateGameObject("Hub")->AddComponent<Hub>();
      CreateGameObject("Canvas");
    });
    engine.scenes().RegisterScene("Game", 1, [](Scene&) { CreateGameObject("Level")->AddComponent<GameSceneManager>(); });
  }
  ~Scenes() override {
    // Shut down explicitly so that the OnDestroy hooks have run before the static pointers are
    // checked; the engine member itself is destroyed only after this body.
    engine.Shutdown();
    EXPECT_EQ(Persistent::instance, nullptr);
    EXPECT_EQ(Hub::instance, nullptr);
  }
  Engine engine;
};

TEST_F(Scenes, AnAdditiveGameSceneLoadsAndUnloadsInLaterFramesWhileTheManagersSurvive) {
  SceneManager& sm = engine.scenes();
  sm.LoadScene("Lobby");
  Persistent* manager = Persistent::instance;
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->gameObject()->scene(), &sm.persistentScene());

  // The call only queues the load: nothing has been built until the next Tick.
  auto load = sm.LoadSceneAsync("Game", LoadSceneMode::Additive);
  EXPECT_FALSE(load->isDone());
  EXPECT_EQ(GameSceneManager::instance, nullptr);
  engine.Tick();
  EXPECT_TRUE(load->isDone());
  ASSERT_NE(GameSceneManager::instance, nullptr);
  EXPECT_EQ(GameSceneManager::instance->gameObject()->scene()->buildIndex(), 1);
  // An additive load leaves the active scene alone. The count of 2 is Lobby and Game; the
  // persistent scene is not included.
  EXPECT_EQ(sm.GetActiveScene()->name(), "Lobby");
  EXPECT_EQ(sm.sceneCount(), 2);

  auto unload = sm.UnloadSceneAsync("Game");
  engine.Tick();
  EXPECT_TRUE(unload->isDone());
  EXPECT_EQ(GameSceneManager::instance, nullptr);
  EXPECT_EQ(Persistent::instance, manager);
  // Canvas belongs to Lobby, so finding it shows that only Game was unloaded.
  EXPECT_NE(GameObject::Find("Canvas"), nullptr);
}

TEST_F(Scenes, ASingleLoadReplacesScenesButKeepsPersistentObjectsAndTheFirstManagerWins) {
  SceneManager& sm = engine.scenes();
  sm.LoadScene("Lobby");
  Persistent* first = Persistent::instance;
  Hub* firstHub = Hub::instance;
  sm.LoadSceneAsync("Lobby", LoadSceneMode::Single);
  engine.Tick();  // the reload builds a second copy of each manager
  engine.Tick();  // the copies destroyed themselves at the end of the frame
  EXPECT_EQ(Persistent::instance, first);
  EXPECT_NE(Hub::instance, firstHub);  // the hub's rule: the last one wins
  int managers = 0;
  // The comparison adds 1 for each match, so a copy that was not destroyed would make the total 2.
  for (GameObject* g : sm.persistentScene().AllObjects()) managers += g->name() == "Managers";
  EXPECT_EQ(managers, 1);
  EXPECT_EQ(sm.sceneCount(), 1);
}

}  // namespace
