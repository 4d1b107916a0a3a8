// The shipped game scene as the app loads it: the surfer rig resolves, is towed through the intro and
// surfs the plain wave; and the camera and water helpers by their tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/anim/animator.hpp"
#include "engine/anim/animator_system.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/storage/resources.hpp"
#include "engine/render/camera.hpp"
#include "game/player/bounds_check.hpp"
#include "game/player/camera_follow.hpp"
#include "game/player/splash_burst.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "game/player/player_state_factory.hpp"
#include "game/player/stunt_curves.hpp"
#include "game/player/surf_state.hpp"
#include "tests/game/player/player_test_support.hpp"

namespace {

namespace fs = std::filesystem;

// Reads the shipped scene from disk and registers the shipped prefab folder on the way. The last
// argument of parse switches exceptions off, so a missing or malformed file comes back as a
// discarded value, which the caller has to test for before using it.
tl::json GameSceneDocument() {
  const fs::path resources = fs::path(TL_SOURCE_DIR) / "content/resources";
  tl::PrefabLibrary::Instance().AddFolder(resources.string());
  std::ifstream in(resources / "scenes/game.json");
  return tl::json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
}

class ShippedRun : public tl::testing::SurferFixture {
 protected:
  // Loads the scene into the active one, runs one frame and then takes the surfer's machine from
  // the hub. Set hub->playerDirection before calling, since the objects wake for that side. A
  // failed ASSERT leaves only this helper, not the test, so each test checks machine for null
  // afterwards.
  void LoadGameScene() {
    const tl::json doc = GameSceneDocument();
    ASSERT_FALSE(doc.is_discarded());
    std::vector<std::string> errors;
    tl::InstantiateScene(doc, *engine.scenes().GetActiveScene(), &errors);
    // The surfer's own roots load cleanly (the world's roots have their own content check).
    for (const std::string& e : errors) {
      for (const char* mine : {"GameCamera", "Sea", "SurferRig", "RunCanvas"}) {
        // rfind with position 0 matches only at the start of the text, so this rejects errors that
        // begin with one of the four root names and lets others through.
        EXPECT_NE(e.rfind(mine, 0), 0u) << e;
      }
    }
    engine.Tick(kFrame);
    machine = dynamic_cast<PlayerStateMachine*>(hub->playerStateMachine.Get());
  }
};

TEST_F(ShippedRun, TheSurferIsTowedInThenSurfsThePlainWave) {
  // Both sides run in one test, so each round has to load its own scene and clear it away again at
  // the end.
  for (int direction : {-1, 1}) {
    hub->playerDirection = direction;
    LoadGameScene();
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::INTRO);
    for (const auto* ref : {&machine->MovableWave, &machine->ChasingElement}) EXPECT_TRUE(*ref);
    EXPECT_TRUE(machine->bounds && machine->groundCol && machine->landCol && machine->waterCol);
    ASSERT_NE(machine->Curves(), nullptr);
    EXPECT_FLOAT_EQ(machine->Curves()->kickflipXCurve.Evaluate(1.f), 360.f);
    EXPECT_FLOAT_EQ(machine->transform()->position().x, 1.5f * direction);
    EXPECT_EQ(hub->gamePlayCamera.Get()->GetComponent<tl::Camera>(), tl::Camera::main());

    Seconds(4.2f);
    EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::SURF);
    EXPECT_EQ(hub->runWorld->ObstacleMovmentCase(), MovmentCaseType::MOVING);  // the world set off
    // Checked against direction 1, the surfer stays pinned at x 1.5 while the wave rests at x -6;
    // direction -1 mirrors both to -1.5 and 6.
    Seconds(2.f);  // let go: the surfer drops to the sea floor and stays in the water
    // The wave took its resting place on the side it runs from.
    EXPECT_NEAR(machine->MovableWave->localPosition().x, -6.f * direction, 1e-3f);
    EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::SURF);
    EXPECT_TRUE(machine->InWater());
    EXPECT_LT(machine->transform()->position().y, -3.5f);
    EXPECT_FLOAT_EQ(machine->transform()->position().x, 1.5f * direction);

    // Clears the round's objects but keeps the GameManager root, so the next side starts from a
    // freshly loaded scene. The frame after it lets the destruction finish before the next load,
    // and the log is emptied so that no entry carries over.
    for (tl::GameObject* root : engine.scenes().GetActiveScene()->GetRootGameObjects()) {
      if (root->name() != "GameManager") tl::Destroy(root);
    }
    Frames(1);
    log.clear();
  }
}

TEST_F(ShippedRun, TheRigsEffectsAreBoundPlayAndFollowTheWavesSide) {
  // The animator system and the resources are in place before the scene loads, because the checks
  // below read scales that the animators drive.
  engine.EnsureModule<tl::AnimatorSystem>(engine);
  tl::Resources resources((fs::path(TL_SOURCE_DIR) / "content/resources").string());
  engine.SetService<tl::Resources>(&resources);
  // Gives the x scale of the animator behind a slot, or -1 when the slot has no real animator. A
  // bound effect that is merely hidden has scale 0, so testing for at least 0 tells the two apart.
  auto scaleOf = [](SurferAnimator& anim) {
    auto* params = dynamic_cast<AnimatorParams*>(&anim);
    tl::Animator* animator = params ? params->animator() : nullptr;
    return animator ? animator->transform()->localScale().x : -1.f;
  };
  for (int direction : {-1, 1}) {
    hub->playerDirection = direction;
    LoadGameScene();
    ASSERT_NE(machine, nullptr);
    Frames(2);
    for (SurferAnim which : {SurferAnim::KnockDown, SurferAnim::Shield, SurferAnim::SideWave, SurferAnim::Chasing,
                             SurferAnim::ShockIdle, SurferAnim::ShockAttack, SurferAnim::CharShock}) {
      EXPECT_GE(scaleOf(machine->Anim(which)), 0.f) << "animator " << static_cast<int>(which) << " is not bound, side " << direction;
    }
    // Foam patterns and spray drift behind the surfer, whichever way the wave runs.
    ASSERT_EQ(machine->wavePatterns.size(), 2u);
    for (const auto& pattern : machine->wavePatterns) {
      ASSERT_TRUE(pattern);
      // Multiplying by the direction folds both sides into one check: the drift must be negative
      // for direction 1 and positive for direction -1, and either way the product is below zero.
      EXPECT_LT(pattern->velocityOverLifetime.x.max * direction, 0.f) << direction;
    }
    EXPECT_FLOAT_EQ(machine->wavePatterns[1]->transform()->position().x, 1.f * direction);
    auto* spray = machine->surfTrailsParticle->GetComponent<tl::ParticleSystem>();
    ASSERT_NE(spray, nullptr);
    EXPECT_LT(spray->velocityOverLifetime.x.max * direction, 0.f);

    Seconds(4.2f);
    ASSERT_EQ(machine->CurrentPlayerState(), PlayerState::SURF);
    EXPECT_GT(spray->particleCount(), 0);

    // Hidden until asked for; the knock-down star pops and goes again.
    SurferAnimator& star = machine->Anim(SurferAnim::KnockDown);
    EXPECT_FLOAT_EQ(scaleOf(star), 0.f);
    // The star is sampled twice after one trigger: at 0.1 s it must be over half size, and at 1.1
    // s it must be back to 0 with no second call to hide it.
    star.SetTrigger("KnockDown");
    Seconds(0.1f);
    EXPECT_GT(scaleOf(star), 0.5f);
    Seconds(1.f);
    EXPECT_FLOAT_EQ(scaleOf(star), 0.f);

    // The shield shows from the first pickup on, and goes with its use.
    machine->SetShieldStatus(true);
    Seconds(0.5f);
    EXPECT_TRUE(machine->ShieldGO->activeInHierarchy());
    EXPECT_GT(scaleOf(machine->Anim(SurferAnim::Shield)), 0.9f);
    machine->SetShieldStatus(false);
    // No frame runs between the call and this check, so switching the shield off has to deactivate
    // its object at once rather than through an animation.
    EXPECT_FALSE(machine->ShieldGO->activeInHierarchy());

    // The eel's second strike: its bolt and the shocked surfer show, its idle spark goes.
    machine->ObstacleHitCount = 2;
    machine->HideCharacterOnFall();
    Seconds(0.1f);
    EXPECT_GT(scaleOf(machine->Anim(SurferAnim::ShockAttack)), 0.5f);
    EXPECT_GT(scaleOf(machine->Anim(SurferAnim::CharShock)), 0.5f);
    // The idle spark is judged by its object being switched off, not by its scale, so the test
    // needs the animator itself to reach that object.
    auto* idle = dynamic_cast<AnimatorParams*>(&machine->Anim(SurferAnim::ShockIdle));
    ASSERT_TRUE(idle && idle->animator());
    EXPECT_FALSE(idle->animator()->gameObject()->activeSelf());

    for (tl::GameObject* root : engine.scenes().GetActiveScene()->GetRootGameObjects()) {
      if (root->name() != "GameManager") tl::Destroy(root);
    }
    Frames(1);
    log.clear();
  }
  // The engine holds a plain pointer to the local resources object, so it is cleared before that
  // object goes out of scope.
  engine.SetService<tl::Resources>(nullptr);
}

TEST_F(ShippedRun, TheCameraFitsTheScreensAspectAndTheWavesSide) {
  // The starting x equals minX for direction 1 and maxX for direction -1. At aspect 1.2, for
  // example, the camera starts at -1 with bounds -1 to 0, and the other side starts at 1 with
  // bounds 0 to 1. At aspect 1 both bounds are 0 and the side makes no difference.
  struct Case {
    float aspect;
    int direction;
    glm::vec2 start;
    float size;
    float minX, maxX;
  } cases[] = {{1.2f, 1, {-1.f, -0.4f}, 5.f, -1.f, 0.f},  {1.2f, -1, {1.f, -0.4f}, 5.f, 0.f, 1.f},
               {0.9f, 1, {0.6f, 0.f}, 5.4f, 0.6f, 0.f},   {0.9f, -1, {-0.6f, 0.f}, 5.4f, 0.f, -0.6f},
               {1.f, 1, {0.f, -1.5f}, 5.4f, 0.f, 0.f},    {1.f, -1, {0.f, -1.5f}, 5.4f, 0.f, 0.f}};
  for (const auto& c : cases) {
    hub->aspectScaleable = c.aspect;
    hub->playerDirection = c.direction;
    tl::GameObject* go = tl::CreateGameObject("Cam");
    // The object stays inactive while it is set up, so the follower wakes with its bounds and the
    // camera's size already filled in. Activating it must place the camera at once, as the
    // position is read before any frame runs.
    go->SetActive(false);
    go->AddComponent<tl::Camera>()->orthographicSize = 6.6f;
    auto* follow = go->AddComponent<CameraFollow>();
    follow->minCamPos = {0.f, -1.5f};
    follow->maxCamPos = {0.f, 3.2f};
    go->SetActive(true);
    EXPECT_NEAR(go->transform()->position().x, c.start.x, 1e-4f) << c.aspect << " " << c.direction;
    EXPECT_NEAR(go->transform()->position().y, c.start.y, 1e-4f) << c.aspect << " " << c.direction;
    EXPECT_NEAR(follow->minCamPos.x, c.minX, 1e-4f) << c.aspect << " " << c.direction;
    EXPECT_NEAR(follow->maxCamPos.x, c.maxX, 1e-4f) << c.aspect << " " << c.direction;
    // The size starts at 6.6, which no row expects, so reaching 5 or 5.4 shows that the zoom ran
    // to its end within this time.
    Seconds(4.1f);
    EXPECT_NEAR(go->GetComponent<tl::Camera>()->orthographicSize, c.size, 1e-3f) << c.aspect;
    tl::Destroy(go);
    Frames(1);
  }
}

TEST_F(ShippedRun, EntrySplashesGrowWithTheFallingSpeed) {
  MakeSurfer();
  tl::GameObject* water = tl::CreateGameObject("Water");
  auto* box = water->AddComponent<tl::BoxCollider2D>();
  box->SetIsTrigger(true);
  auto* bounds = water->AddComponent<BoundsCheck>();
  tl::GameObject* surferCollider = tl::CreateGameObject("LandCol", surferObject->transform());
  surferCollider->SetTag("Player");
  auto* col = surferCollider->AddComponent<tl::BoxCollider2D>();
  // The rows bracket the limits: 7 gives no splash, 7.5 the medium one and 11 the high one, so the
  // first limit lies above 7 and no higher than 7.5.
  struct Case {
    float speed;
    const char* splash;  // "" for none
  } cases[] = {{7.f, ""}, {7.5f, "splash trigger EnterSplashMedium"}, {11.f, "splash trigger EnterSplashHigh"}};
  for (const auto& c : cases) {
    // Each entry leaves the surfer in the water, so it is taken out again before the next one. The
    // trigger is then called directly with the surfer's child collider, without waiting for a
    // physics step.
    machine->SetInWater(false);
    physics->v = {0.f, -c.speed};
    log.clear();
    bounds->OnTriggerEnter2D(col);
    EXPECT_TRUE(machine->InWater()) << c.speed;
    const bool splashed = std::any_of(log.begin(), log.end(), [](auto& l) { return l.rfind("splash trigger", 0) == 0; });
    EXPECT_EQ(splashed, *c.splash != 0) << c.speed;
    if (*c.splash) EXPECT_TRUE(Logged(c.splash)) << c.speed;
  }
  // Switching the water off (the surfer ran onto land) takes the surfer out of it.
  water->SetActive(false);
  EXPECT_FALSE(machine->InWater());
}

TEST_F(ShippedRun, TheSplashBurstsAtTheSurfersFeetAndFadesOut) {
  MakeSurfer();
  tl::GameObject* go = tl::CreateGameObject("Splash");
  auto* sprite = go->AddComponent<tl::SpriteRenderer>();
  auto* splash = go->AddComponent<SplashBurst>();
  // The slot is emptied before the first frame, and the trigger sent through it further down must
  // reach the burst.
  machine->SetAnimator(SurferAnim::Splash, nullptr);
  Frames(1);  // the splash takes the surfer's splash triggers from its first frame on
  surferObject->transform()->SetPosition({-1.5f, 2.f, 0.f});
  EXPECT_FLOAT_EQ(sprite->color.a, 0.f);
  // The sprite's alpha and position are checked with no frame in between, so the trigger itself
  // must show the splash and move it. The surfer was put away from the origin beforehand, so a
  // splash left at its starting place would fail.
  machine->Anim(SurferAnim::Splash).SetTrigger("EnterSplashHigh");
  EXPECT_FLOAT_EQ(sprite->color.a, 1.f);
  EXPECT_FLOAT_EQ(go->transform()->position().x, -1.5f);
  EXPECT_FLOAT_EQ(go->transform()->position().y, 2.f - splash->feetBelow);
  Seconds(0.7f);
  EXPECT_NEAR(sprite->color.a, 0.f, 1e-3f);
  EXPECT_NEAR(go->transform()->localScale().x, splash->highScale, 1e-3f);
}

}  // namespace
