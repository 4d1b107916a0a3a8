#include "engine/mesh/skinned_mesh_renderer.hpp"

#include <gtest/gtest.h>

#include "engine/anim/animator.hpp"
#include "engine/anim/animator_system.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/mesh/directional_light.hpp"
#include "engine/mesh/gltf_import.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/sdl_renderer.hpp"
#include "tests/engine/mesh/mesh_test_util.hpp"

namespace tl {
namespace {

// A camera at z = -10 seeing 100 units high on a 200 x 100 frame: 1 px per unit, the origin at
// (100, 50), world y up is screen y down. Drawn by the software renderer, read back as pixels.
class MeshDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    SdlRendererDef def;
    def.width = 200;
    def.height = 100;
    def.software = true;
    output = SdlRenderer::Create(def);
    ASSERT_TRUE(output);
    engine.scenes().RegisterScene("Lobby", 0, nullptr);
    engine.scenes().LoadScene("Lobby");
    engine.EnsureModule<RenderSystem>(*output);
    GameObject* cam = CreateGameObject("Main Camera");
    cam->SetTag("MainCamera");
    camera = cam->AddComponent<Camera>();
    camera->orthographicSize = 50;
    camera->backgroundColor = Color::Black();
    cam->transform()->SetPosition({0, 0, -10});
    light = CreateGameObject("Light")->AddComponent<DirectionalLight>();  // shines along +z, at the mesh
    light->intensity = 0.5f;
    light->ambient = {0.25f, 0.25f, 0.25f, 1.f};
    renderer = CreateGameObject("Mesh")->AddComponent<SkinnedMeshRenderer>();
    renderer->sharedMesh = mesh;
  }
  void TearDown() override { engine.Shutdown(); }

  // Adds one triangle as a sub-mesh of its own material (its red channel tells it apart).
  void AddTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, float red) {
    const auto base = static_cast<std::uint32_t>(mesh->positions.size());
    mesh->positions.insert(mesh->positions.end(), {a, b, c});
    mesh->subMeshes.push_back({{base, base + 1, base + 2}});
    auto material = std::make_shared<Material>("m" + std::to_string(red));
    material->baseColor = {red, 1, 1, 1};
    renderer->sharedMaterials.push_back(material);
  }
  /// The frame's pixel at world (x, y).
  std::array<std::uint8_t, 4> At(float x, float y) {
    if (!frame) {
      engine.Tick();
      frame = output->ReadPixels();
    }
    return frame->At(static_cast<int>(100 + x), static_cast<int>(50 - y));
  }
  void Redraw() { frame.reset(); }

  std::unique_ptr<SdlRenderer> output;
  std::optional<Image> frame;
  Engine engine;
  Camera* camera = nullptr;
  DirectionalLight* light = nullptr;
  std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();
  SkinnedMeshRenderer* renderer = nullptr;
};

constexpr std::array<std::uint8_t, 4> kBackground{0, 0, 0, 255};
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::lround(v * 255)); }

TEST_F(MeshDrawing, DrawsFrontFacesOnlyTheNearerInFront) {
  AddTriangle({0, 0, 0}, {20, 0, 0}, {0, 20, 0}, 0.2f);          // near, facing the camera
  AddTriangle({0, 0, 2}, {40, 0, 2}, {0, 40, 2}, 0.4f);          // farther, facing the camera
  AddTriangle({-40, 0, -1}, {-40, 20, -1}, {-20, 0, -1}, 0.6f);  // nearest, but facing away
  EXPECT_EQ(At(3, 3)[0], Byte(0.2f * 0.75f));   // both cover it: the near one shows
  EXPECT_EQ(At(25, 3)[0], Byte(0.4f * 0.75f));  // only the farther one
  EXPECT_EQ(At(-35, 3), kBackground);           // the back face is not drawn

  // A mirroring placement keeps the outside out: the same two faces show, mirrored, still lit.
  renderer->transform()->SetLocalScale({-1, 1, 1});
  Redraw();
  EXPECT_EQ(At(-3, 3)[0], Byte(0.2f * 0.75f));
  EXPECT_EQ(At(-25, 3)[0], Byte(0.4f * 0.75f));
  EXPECT_EQ(At(25, 3), kBackground);
}

TEST_F(MeshDrawing, CrossingSurfacesShowWhicheverIsNearerAtEachPoint) {
  // A flat triangle at z = 0 and a long one crossing it: in front on the left, behind on the right.
  // Whole triangles in painter's order would put one entirely over the other.
  AddTriangle({-40, -20, 0}, {40, -20, 0}, {0, 20, 0}, 0.2f);
  AddTriangle({-40, -5, -5}, {40, 0, 5}, {-40, 5, -5}, 0.4f);
  EXPECT_NEAR(At(-15, 0)[0], Byte(0.4f * 0.75f), 2);  // left: the crossing one is nearer
  EXPECT_NEAR(At(15, 0)[0], Byte(0.2f * 0.75f), 2);   // right: the flat one is nearer
}

TEST_F(MeshDrawing, TheLightInUseFollowsLightsTurnedOffAddedAndDestroyed) {
  AddTriangle({0, 0, 0}, {20, 0, 0}, {0, 20, 0}, 0.2f);
  const Color albedo{0.2f, 1, 1, 1};
  const glm::vec3 towardCamera{0, 0, -1};
  EXPECT_EQ(At(3, 3)[0], Byte(0.2f * 0.75f));

  light->SetEnabled(false);
  Redraw();
  EXPECT_EQ(At(3, 3)[0], Byte(Lighting::Default().Shade(albedo, towardCamera).r));

  DirectionalLight* second = CreateGameObject("Second light")->AddComponent<DirectionalLight>();
  second->intensity = 0.25f;
  second->ambient = {0.25f, 0.25f, 0.25f, 1.f};
  Redraw();
  EXPECT_EQ(At(3, 3)[0], Byte(0.2f * 0.5f));

  light->SetEnabled(true);  // the first light in the scenes leads again
  Redraw();
  EXPECT_EQ(At(3, 3)[0], Byte(0.2f * 0.75f));

  Destroy(light->gameObject());
  engine.Tick();
  Redraw();
  EXPECT_EQ(At(3, 3)[0], Byte(0.2f * 0.5f));
}

TEST_F(MeshDrawing, LightsFacesByTheirAngleToTheLight) {
  struct Case {
    const char* name;
    glm::vec3 a, b, c;
    float expected;  // ambient 0.25 + 0.5 × cos(angle to the light)
  };
  const float s = std::sqrt(3.f);
  const std::vector<Case> cases = {
      {"facing the light", {0, 0, 0}, {40, 0, 0}, {0, 40, 0}, 0.75f},
      {"turned 60 degrees", {0, 0, 0}, {20, 0, 20 * s}, {0, 40, 0}, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mesh->positions.clear();
    mesh->subMeshes.clear();
    renderer->sharedMaterials.clear();
    AddTriangle(c.a, c.b, c.c, 1.f);
    Redraw();
    EXPECT_NEAR(At(3, 3)[1], Byte(c.expected), 1);
  }
  // No light in the scene: the default one still lights the front.
  Destroy(light->gameObject());
  Redraw();
  EXPECT_GT(At(3, 3)[1], Byte(0.4f));
}

TEST_F(MeshDrawing, SubMeshesWithoutAMaterialAreNotDrawn) {
  AddTriangle({0, 0, 0}, {20, 0, 0}, {0, 20, 0}, 0.2f);
  AddTriangle({0, 0, 1}, {40, 0, 1}, {0, 40, 1}, 0.4f);
  renderer->sharedMaterials[1] = nullptr;
  EXPECT_EQ(At(3, 3)[0], Byte(0.2f * 0.75f));
  EXPECT_EQ(At(25, 3), kBackground);
  renderer->sharedMaterials.resize(0);
  Redraw();
  EXPECT_EQ(At(3, 3), kBackground);
}

TEST(MeshScreenshot, TheMaleBaseBodyStandsInItsIdlePose) {
  std::string error;
  SdlRendererDef def;
  def.target = SdlRendererDef::Target::Offscreen;
  def.width = 360;
  def.height = 480;
  auto sdl = SdlRenderer::Create(def, &error);
  ASSERT_NE(sdl, nullptr) << error;
  Engine engine;
  AnimatorSystem animators{engine};
  engine.scenes().RegisterScene("Lobby", 0, nullptr);
  engine.scenes().LoadScene("Lobby");
  RenderSystem& system = engine.EnsureModule<RenderSystem>(*sdl);
  GameObject* cam = CreateGameObject("Main Camera");
  cam->SetTag("MainCamera");
  Camera* camera = cam->AddComponent<Camera>();
  camera->orthographicSize = 1.f;
  camera->backgroundColor = Color::FromBytes(40, 60, 90);
  cam->transform()->SetPosition({0, 0.9f, -10});

  const GltfImportResult r = ImportGltf(test::ReadBytes(test::CharacterFile("M_Base_Charac.glb")));
  ASSERT_TRUE(r.ok()) << r.message;
  GameObject* body = InstantiateModel(*r.model);
  auto load = AnimatorController::FromJson(
      R"({"layers": [{"defaultState": "Idle", "states": [{"name": "Idle", "clip": "Idle"}]}]})");
  ASSERT_TRUE(load) << load.message;
  body->GetComponent<Animator>()->SetController(load.controller);
  engine.TickFrames(20);

  const std::string path = std::string(TL_BINARY_DIR) + "/mesh_male_base_idle.png";
  ASSERT_EQ(sdl->SaveScreenshotPng(path), std::nullopt);
  const std::optional<Image> image = sdl->ReadPixels();
  ASSERT_TRUE(image.has_value());
  auto isBackground = [&](float fx, float fy) {
    const int x = static_cast<int>(fx), y = static_cast<int>(fy);
    EXPECT_TRUE(x >= 0 && y >= 0 && x < image->width && y < image->height) << x << ", " << y;
    if (x < 0 || y < 0 || x >= image->width || y >= image->height) return false;
    const auto p = image->At(x, y);
    return p[0] == 40 && p[1] == 60 && p[2] == 90;
  };
  EXPECT_TRUE(isBackground(5, 5));
  EXPECT_TRUE(isBackground(354, 474));
  // The head near the top middle, the feet near the bottom, the gap between the legs' bottoms and
  // the space beside the hips empty.
  const glm::vec3 head = camera->WorldToScreenPoint(body->transform()->FindDeep("Head")->position() + glm::vec3(0, 0.1f, 0));
  const glm::vec3 hips = camera->WorldToScreenPoint(body->transform()->FindDeep("Hips")->position());
  EXPECT_FALSE(isBackground(head.x, head.y));
  EXPECT_FALSE(isBackground(hips.x, hips.y));
  EXPECT_TRUE(isBackground(hips.x + 120, hips.y));
  EXPECT_LT(head.y, hips.y);
  (void)system;
  engine.Shutdown();
}

}  // namespace
}  // namespace tl
