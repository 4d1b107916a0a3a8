// The shipped game scene as the app loads it: the surfer rig resolves, is towed through the intro and
// surfs the plain wave; and the camera and water helpers by their tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/prefab/prefab_document.hpp"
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

tl::json GameSceneDocument() {
  const fs::path resources = fs::path(TL_SOURCE_DIR) / "content/resources";
  tl::PrefabLibrary::Instance().AddFolder(resources.string());
  std::ifstream in(resources / "scenes/game.json");
  return tl::json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
}

class ShippedRun : public tl::testing::SurferFixture {
 protected:
  void LoadGameScene() {
    const tl::json doc = GameSceneDocument();
    ASSERT_FALSE(doc.is_discarded());
    std::vector<std::string> errors;
    tl::InstantiateScene(doc, *engine.scenes().GetActiveScene(), &errors);
    // The surfer's own roots load cleanly (the world's roots have their own content check).
    for (const std::string& e : errors) {
      for (const char* mine : {"GameCamera", "Sea", "SurferRig", "RunCanvas"}) {
        EXPECT_NE(e.rfind(mine, 0), 0u) << e;
      }
    }
    engine.Tick(kFrame);
    machine = dynamic_cast<PlayerStateMachine*>(hub->playerStateMachine.Get());
  }
};

TEST_F(ShippedRun, TheSurferIsTowedInThenSurfsThePlainWave) {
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
    Seconds(2.f);  // let go: the surfer drops to the sea floor and stays in the water
    // The wave took its resting place on the side it runs from.
    EXPECT_NEAR(machine->MovableWave->localPosition().x, -6.f * direction, 1e-3f);
    EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::SURF);
    EXPECT_TRUE(machine->InWater());
    EXPECT_LT(machine->transform()->position().y, -3.5f);
    EXPECT_FLOAT_EQ(machine->transform()->position().x, 1.5f * direction);

    for (tl::GameObject* root : engine.scenes().GetActiveScene()->GetRootGameObjects()) {
      if (root->name() != "GameManager") tl::Destroy(root);
    }
    Frames(1);
    log.clear();
  }
}

TEST_F(ShippedRun, TheCameraFitsTheScreensAspectAndTheWavesSide) {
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
  struct Case {
    float speed;
    const char* splash;  // "" for none
  } cases[] = {{7.f, ""}, {7.5f, "splash trigger EnterSplashMedium"}, {11.f, "splash trigger EnterSplashHigh"}};
  for (const auto& c : cases) {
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
  machine->SetAnimator(SurferAnim::Splash, nullptr);
  Frames(1);  // the splash takes the surfer's splash triggers from its first frame on
  surferObject->transform()->SetPosition({-1.5f, 2.f, 0.f});
  EXPECT_FLOAT_EQ(sprite->color.a, 0.f);
  machine->Anim(SurferAnim::Splash).SetTrigger("EnterSplashHigh");
  EXPECT_FLOAT_EQ(sprite->color.a, 1.f);
  EXPECT_FLOAT_EQ(go->transform()->position().x, -1.5f);
  EXPECT_FLOAT_EQ(go->transform()->position().y, 2.f - splash->feetBelow);
  Seconds(0.7f);
  EXPECT_NEAR(sprite->color.a, 0.f, 1e-3f);
  EXPECT_NEAR(go->transform()->localScale().x, splash->highScale, 1e-3f);
}

}  // namespace
