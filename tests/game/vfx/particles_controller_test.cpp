// The run's effects on a surfer of the shipped game scene, built from the shipped effect documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/prefab/prefab_document.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/storage/resources.hpp"
#include "game/frame/run_hooks.hpp"
#include "game/vfx/particles_controller.hpp"
#include "game/player/player_base_state.hpp"
#include "tests/game/player/player_test_support.hpp"

namespace {

namespace fs = std::filesystem;
const fs::path kResources = fs::path(TL_SOURCE_DIR) / "content/resources";

class RunParticles : public tl::testing::SurferFixture {
 protected:
  // The base fixture is built before this member, so the engine exists by now. The service is set
  // before the tick so that anything waking in that tick can already find it.
  RunParticles() : resources(kResources.string()) {
    engine.SetService<tl::Resources>(&resources);
    engine.Tick(kFrame);  // the player's data wakes first and sets the surf side from the settings
  }
  // This body runs before the resources member is destroyed, so the engine, which belongs to the
  // base and outlives it, is never left with a dangling service.
  ~RunParticles() override { engine.SetService<tl::Resources>(nullptr); }

  /// Loads the shipped game scene as the app does and returns the run's effects the surfer reaches.
  ParticlesController* LoadGameScene(int direction) {
    hub->playerDirection = direction;
    hub->runParticles.Clear();  // the fixture's recorder stands aside for the scene's own
    tl::PrefabLibrary::Instance().AddFolder(kResources.string());
    std::ifstream in(kResources / "scenes/game.json");
    // The last argument turns exceptions off: text that does not parse gives a discarded value
    // instead of throwing out of the test.
    const tl::json doc = tl::json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
    std::vector<std::string> errors;
    tl::InstantiateScene(doc, *engine.scenes().GetActiveScene(), &errors);
    // rfind with position 0 matches only at the start of the message, so errors about other
    // components are let through and only those starting with "ParticlesController" fail the test.
    for (const std::string& e : errors) EXPECT_NE(e.rfind("ParticlesController", 0), 0u) << e;
    // The hub is read only after this tick, which gives the scene's components a frame to wake and
    // register themselves.
    engine.Tick(kFrame);
    // From here on the fixture's machine is the surfer of the loaded scene. A failed cast gives
    // null, so the tests check both pointers before use.
    machine = dynamic_cast<PlayerStateMachine*>(hub->playerStateMachine.Get());
    return dynamic_cast<ParticlesController*>(hub->runParticles.Get());
  }

  tl::Resources resources;
};

TEST_F(RunParticles, TheShippedSceneHandsTheSurferItsEffects) {
  ParticlesController* vfx = LoadGameScene(1);
  ASSERT_NE(vfx, nullptr);
  EXPECT_EQ(&RunHooks::Particles(), vfx);
  EXPECT_EQ(ParticlesController::instance, vfx);
  ASSERT_NE(machine, nullptr);

  vfx->SkateSpark(true);
  vfx->NearMissVfx({}, true);
  for (auto* effect : {vfx->vfx_skateSparks.Get(), vfx->vfx_NearMiss.Get()}) {
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->transform()->parent(), vfx->particleParent.Get());
    EXPECT_EQ(effect->transform()->parent()->name(), "ParticleParent");
  }
  EXPECT_TRUE(vfx->vfx_skateSparks->isEmitting());
  // Emitting is only a switch; particles appear as frames pass, so the count is read after ten of
  // them.
  Frames(10);
  EXPECT_GT(vfx->vfx_skateSparks->particleCount(), 0);
  vfx->SkateSpark(false);  // the live sparks fade instead of vanishing
  EXPECT_FALSE(vfx->vfx_skateSparks->isEmitting());
  EXPECT_GT(vfx->vfx_skateSparks->particleCount(), 0);
}

TEST_F(RunParticles, TheMagnetAuraIsMadeOnceAndSwitchesTheMagnetItself) {
  ParticlesController* vfx = LoadGameScene(1);
  ASSERT_NE(vfx, nullptr);
  ASSERT_NE(machine, nullptr);
  vfx->ToggleMagnetPowerUp(true);
  tl::ParticleSystem* aura = vfx->vfx_magnet.Get();
  ASSERT_NE(aura, nullptr);
  EXPECT_EQ(aura->transform()->parent(), machine->transform());
  EXPECT_TRUE(aura->isPlaying());
  EXPECT_TRUE(hub->hasMagnet);
  // Counted after the aura is made. A toggle that built another copy would raise this number even
  // if vfx_magnet still pointed at the first.
  const int children = machine->transform()->childCount();
  // Starts with off because the aura is already on, and ends with on so that DisableVfx below has
  // something to switch off.
  for (bool on : {false, true, false, true}) {
    vfx->ToggleMagnetPowerUp(on);
    EXPECT_EQ(vfx->vfx_magnet.Get(), aura);
    EXPECT_EQ(aura->isEmitting(), on);
    EXPECT_EQ(hub->hasMagnet, on);
  }
  EXPECT_EQ(machine->transform()->childCount(), children);
  vfx->DisableVfx();
  EXPECT_FALSE(aura->isEmitting());
}

TEST_F(RunParticles, RunDustBlowsAwayFromTheWayTheSurferRuns) {
  // Kept outside the loop: the pass for direction 1 stores the shipped range and the pass for -1
  // is compared with it, so the order of the directions matters.
  float shippedMin = 0, shippedMax = 0;
  for (int direction : {1, -1}) {
    ParticlesController* vfx = LoadGameScene(direction);
    ASSERT_NE(vfx, nullptr);
    vfx->RunDust(true);
    tl::ParticleSystem* dust = vfx->vfx_RunDust.Get();
    ASSERT_NE(dust, nullptr);
    EXPECT_TRUE(dust->isPlaying());
    const auto x = dust->velocityOverLifetime.x;
    if (direction == 1) {
      shippedMin = x.min, shippedMax = x.max;
      EXPECT_LT(shippedMax, 0.f);  // behind a surfer running toward +X
    } else {
      // Each bound is negated in place, without swapping. A range of -3 to -1, for example, would
      // become min 3 and max 1.
      EXPECT_FLOAT_EQ(x.min, -shippedMin);
      EXPECT_FLOAT_EQ(x.max, -shippedMax);
    }
    vfx->RunDust(true);  // again while playing: it keeps its particles
    vfx->RunDust(false);
    EXPECT_FALSE(dust->isEmitting());
    // Clears the first scene away so the second pass does not find its surfer or effects, but
    // keeps the GameManager, which both passes need. The frame that follows lets the removal take
    // effect before the next load.
    for (tl::GameObject* root : engine.scenes().GetActiveScene()->GetRootGameObjects()) {
      if (root->name() != "GameManager") tl::Destroy(root);
    }
    Frames(1);
    log.clear();
  }
}

TEST_F(RunParticles, TheFlyBoardsJetsRunFasterInResponseMode) {
  ParticlesController* vfx = LoadGameScene(1);
  ASSERT_NE(vfx, nullptr);
  ASSERT_NE(machine, nullptr);
  struct Case {
    bool response;
    float rate;
  };
  // The faster mode comes back after the slower one, which shows that the rate is set anew at each
  // switch-on and not doubled or halved from its last value: 200, 100, 200.
  for (const Case c : {Case{true, 200.f}, Case{false, 100.f}, Case{true, 200.f}}) {
    vfx->FlyBoard(true, c.response);
    ASSERT_TRUE(vfx->flyBoardGO);
    EXPECT_EQ(vfx->flyBoardGO->transform()->parent(), machine->SurfPos());
    EXPECT_TRUE(vfx->flyBoardGO->activeSelf());
    for (auto& jet : vfx->vfx_Flyboard) {
      ASSERT_TRUE(jet);
      // Equal min and max make the rate constant, so both ends have to be checked.
      EXPECT_FLOAT_EQ(jet->emission.rateOverTime.min, c.rate);
      EXPECT_FLOAT_EQ(jet->emission.rateOverTime.max, c.rate);
    }
    vfx->FlyBoard(false, false);
    EXPECT_FALSE(vfx->flyBoardGO->activeSelf());
  }
}

TEST_F(RunParticles, APickupBurstPlaysOnceAndPutsItselfAway) {
  std::ifstream in(fs::path(TL_SOURCE_DIR) / "content/level/pickups/pickup_burst.prefab.json");
  const tl::json doc = tl::json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
  std::vector<std::string> errors;
  tl::GameObject* burst = tl::Instantiate(doc, nullptr, &errors);
  // The message is only evaluated when the check fails, and then the list has at least one entry,
  // so front() is valid.
  EXPECT_TRUE(errors.empty()) << errors.front();
  ASSERT_NE(burst, nullptr);
  auto* pool = burst->GetComponent<ParticlesItemPool>();
  ASSERT_TRUE(pool && pool->GetParticles());
  EXPECT_TRUE(pool->GetParticles()->isPlaying());
  Frames(2);
  EXPECT_GT(pool->GetParticles()->particleCount(), 0);
  // Long enough for the one-shot burst to end, after which the object must have deactivated itself
  // without any call from the test.
  Seconds(1.5f);  // the burst is spent
  EXPECT_FALSE(burst->activeSelf());
}

}  // namespace
