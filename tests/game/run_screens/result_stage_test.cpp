// The result screen's character stage as the game scene ships it: hidden through the run, it stands
// under the screen's character spot at any zoom of the game camera, draws the character over its
// backdrop while open and gives the character its own drawing order back when it closes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/rect_transform_utility.hpp"
#include "game/frame/game_manager.hpp"
#include "game/player/camera_follow.hpp"
#include "game/run_screens/result_stage.hpp"
#include "tests/game/run_screens/run_screens_test_support.hpp"

namespace {

TEST(ResultStage, StandsUnderTheSpotAtAnyZoomAndLiftsTheCharacterOnlyWhileOpen) {
  tl::Engine engine;
  engine.scenes().RegisterScene("game", 0, [](tl::Scene&) {});
  engine.scenes().LoadScene("game");
  tl::CreateGameObject("GameManager")->AddComponent<GameManager>();
  const nlohmann::json scene = runscreens_testing::ReadDocument("scenes/game.json");
  ASSERT_FALSE(scene.is_discarded());
  tl::GameObject* cameraObject = nullptr;
  for (const auto& root : scene["roots"]) {
    if (root.value("name", "") == "GameCamera") cameraObject = tl::Instantiate(root);
  }
  ASSERT_NE(cameraObject, nullptr);
  GameManager::instance->gamePlayCamera = cameraObject;
  ResultStage* stage = ResultStage::OfGameCamera();
  ASSERT_NE(stage, nullptr);
  ASSERT_TRUE(stage->characterParent && stage->podium && stage->godRays);
  EXPECT_FALSE(stage->gameObject()->activeSelf()) << "the stage shows only with the result screen";
  auto* camera = cameraObject->GetComponent<tl::Camera>();
  // The zoom of the run's intro would move the camera under the test: the sizes are set by hand.
  tl::Destroy(cameraObject->GetComponent<CameraFollow>());
  engine.Tick();

  tl::GameObject* canvasObject = tl::CreateGameObject("Canvas");
  canvasObject->ReplaceTransform(std::make_unique<tl::RectTransform>());
  auto* canvas = canvasObject->AddComponent<tl::Canvas>();
  tl::GameObject* spotObject = tl::CreateGameObject("CharacterSpot", canvasObject->transform());
  auto* spot = static_cast<tl::RectTransform*>(spotObject->ReplaceTransform(std::make_unique<tl::RectTransform>()));
  spot->SetAnchoredPosition({-330.f, -40.f});
  spot->SetSizeDelta({10.f, 10.f});
  canvas->Layout();

  tl::GameObject* character = tl::CreateGameObject("Character");
  auto* body = character->AddComponent<tl::SpriteRenderer>();
  body->sortingOrder = 3;
  for (float size : {5.4f, 6.6f}) {
    camera->orthographicSize = size;
    stage->Open(spot);
    character->transform()->SetParent(stage->characterParent.Get());
    engine.Tick();
    const glm::vec3 at = camera->WorldToScreenPoint(stage->transform()->position());
    const glm::vec2 want = tl::RectTransformUtility::ScreenCenter(*spot);
    EXPECT_NEAR(at.x, want.x, 0.5f) << size;
    EXPECT_NEAR(at.y, want.y, 0.5f) << size;
    EXPECT_NEAR(stage->transform()->localScale().x, size / ResultStage::kReferenceSize, 1e-4f) << size;
    EXPECT_EQ(body->sortingOrder, ResultStage::kCharacterOrder) << size;

    character->transform()->SetParent(nullptr);  // home: the character goes back to the lobby first
    stage->Close();
    EXPECT_EQ(body->sortingOrder, 3) << size;
    EXPECT_FALSE(stage->gameObject()->activeSelf()) << size;
  }
}

}  // namespace
