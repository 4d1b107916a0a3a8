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
#include "tests/engine/render/recording_renderer.hpp"

namespace tl {
namespace {

// A camera at z = -10 seeing 100 units high on a 200 x 100 output: 1 px per unit, the origin at
// (100, 50), so unit triangles are drawn whole.
class MeshDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.scenes().RegisterScene("Lobby", 0, nullptr);
    engine.scenes().LoadScene("Lobby");
    engine.EnsureModule<RenderSystem>(output);
    GameObject* cam = CreateGameObject("Main Camera");
    cam->SetTag("MainCamera");
    camera = cam->AddComponent<Camera>();
    camera->orthographicSize = 50;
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
  void Render() {
    output.draws.clear();
    engine.Tick();
  }
  std::vector<Vertex> DrawnVertices() const {
    std::vector<Vertex> all;
    for (const auto& d : output.draws) {
      if (d.kind == "geometry") all.insert(all.end(), d.vertices.begin(), d.vertices.end());
    }
    return all;
  }

  test::RecordingRenderer output{{200, 100}};
  Engine engine;
  Camera* camera = nullptr;
  DirectionalLight* light = nullptr;
  std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();
  SkinnedMeshRenderer* renderer = nullptr;
};

TEST_F(MeshDrawing, DrawsFrontFacesOnlyFarthestFirst) {
  AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0.1f);        // near, facing the camera
  AddTriangle({0, 0, 2}, {2, 0, 2}, {0, 2, 2}, 0.2f);        // farther, facing the camera
  AddTriangle({-2, 0, -1}, {-2, 1, -1}, {-1, 0, -1}, 0.3f);  // nearest, but facing away
  Render();
  const std::vector<Vertex> v = DrawnVertices();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_NEAR(v[0].color.r, 0.2f * 0.75f, 1e-4f);  // the farther one first
  EXPECT_NEAR(v[3].color.r, 0.1f * 0.75f, 1e-4f);
  // World (1, 0, 0) lands 1 px right of the centre; world y up is screen y down.
  EXPECT_EQ(v[4].position, glm::vec2(101, 50));
  EXPECT_EQ(v[5].position, glm::vec2(100, 49));

  // A mirroring placement keeps the outside out: the same two faces show, mirrored, still lit.
  renderer->transform()->SetLocalScale({-1, 1, 1});
  Render();
  const std::vector<Vertex> mirrored = DrawnVertices();
  ASSERT_EQ(mirrored.size(), 6u);
  EXPECT_NEAR(mirrored[0].color.r, 0.2f * 0.75f, 1e-4f);
  EXPECT_EQ(mirrored[4].position, glm::vec2(99, 50));
}

TEST_F(MeshDrawing, CrossingSurfacesShowWhicheverIsNearerAtEachPoint) {
  // A flat triangle at z = 0 and a long one crossing it: in front on the left, behind on the right.
  // Whole triangles in painter's order would put one entirely over the other.
  AddTriangle({-40, -20, 0}, {40, -20, 0}, {0, 20, 0}, 0.2f);
  AddTriangle({-40, -5, -5}, {40, 0, 5}, {-40, 5, -5}, 0.4f);  // its middle is nearer than the flat one
  Render();
  const std::vector<Vertex> v = DrawnVertices();
  EXPECT_GT(v.size(), 9u);  // drawn in pieces
  // The red channel of the last piece drawn over a screen point: 0.15 for the flat one, about 0.3
  // for the crossing one.
  auto topAt = [&](glm::vec2 p) {
    float red = -1;
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
      auto side = [&](glm::vec2 a, glm::vec2 b) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
      const float s0 = side(v[i].position, v[i + 1].position), s1 = side(v[i + 1].position, v[i + 2].position),
                  s2 = side(v[i + 2].position, v[i].position);
      if ((s0 <= 0 && s1 <= 0 && s2 <= 0) || (s0 >= 0 && s1 >= 0 && s2 >= 0)) red = v[i].color.r;
    }
    return red;
  };
  EXPECT_NEAR(topAt({100 - 15, 50}), 0.3f, 0.01f);   // left: the crossing one is nearer
  EXPECT_NEAR(topAt({100 + 15, 50}), 0.15f, 0.01f);  // right: the flat one is nearer
}

TEST_F(MeshDrawing, LightsFacesByTheirAngleToTheLight) {
  struct Case {
    const char* name;
    glm::vec3 a, b, c;
    float expected;  // ambient 0.25 + 0.5 × cos(angle to the light)
  };
  const float s = std::sqrt(3.f);
  const std::vector<Case> cases = {
      {"facing the light", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0.75f},
      {"turned 60 degrees", {0, 0, 0}, {0.5f, 0, s / 2}, {0, 1, 0}, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mesh->positions.clear();
    mesh->subMeshes.clear();
    renderer->sharedMaterials.clear();
    AddTriangle(c.a, c.b, c.c, 1.f);
    Render();
    const std::vector<Vertex> v = DrawnVertices();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v[0].color.g, c.expected, 1e-4f);
  }
  // No light in the scene: the default one still lights the front.
  Destroy(light->gameObject());
  Render();
  ASSERT_EQ(DrawnVertices().size(), 3u);
  EXPECT_GT(DrawnVertices()[0].color.g, 0.4f);
}

TEST_F(MeshDrawing, SubMeshesWithoutAMaterialAreNotDrawn) {
  AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0.1f);
  AddTriangle({0, 0, 1}, {1, 0, 1}, {0, 1, 1}, 0.2f);
  renderer->sharedMaterials[1] = nullptr;
  Render();
  EXPECT_EQ(DrawnVertices().size(), 3u);
  renderer->sharedMaterials.resize(0);
  Render();
  EXPECT_TRUE(DrawnVertices().empty());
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
