/*
 * Checks how a camera maps between world, screen and viewport, and which camera counts as the main
 * one. The fixture attaches a render system with a 200 by 100 recording output, and that size
 * fixes the pixel numbers in the tests. The last test leaves the renderer out and gets the default
 * screen size. Points are mapped forwards and back, so the two directions must agree.
 */
#include "engine/render/camera.hpp"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/render/render_system.hpp"
#include "tests/engine/render/recording_renderer.hpp"

namespace tl {
namespace {

void ExpectNear(glm::vec3 a, glm::vec3 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.scenes().RegisterScene("Lobby", 0, nullptr);
    engine.scenes().LoadScene("Lobby");
    engine.EnsureModule<RenderSystem>(output);
  }
  Camera* MakeCamera(const char* name, glm::vec3 position) {
    GameObject* go = CreateGameObject(name);
    go->transform()->SetPosition(position);
    return go->AddComponent<Camera>();
  }
  // Declared before the engine so that it is destroyed after it; the render system inside the
  // engine is given this output.
  test::RecordingRenderer output{{200, 100}};
  Engine engine;
};

TEST_F(CameraTest, MapsWorldToScreenAndBack) {
  struct Case {
    const char* name;
    glm::vec3 cameraPosition;
    float cameraAngle;  // degrees about z
    float size;
    RectF viewport;
    glm::vec3 world, screen;
  };
  // The third screen value is the distance from the camera: from z = -10 to z = 5 is 15. The
  // bottom half viewport is 50 px high, so a unit is 5 px and its centre lies at y = 75. Turning
  // the camera 90 degrees left makes world +x its downward direction, so (1, 0, 0) lands 10 px
  // below the centre.
  const Case cases[] = {
      // Size 5 over 100 px: 10 px per unit; the screen's y runs down.
      {"centre", {0, 0, -10}, 0, 5, {0, 0, 1, 1}, {0, 0, 0}, {100, 50, 10}},
      {"up and right", {0, 0, -10}, 0, 5, {0, 0, 1, 1}, {1, 1, 0}, {110, 40, 10}},
      {"camera moved", {3, -2, -10}, 0, 5, {0, 0, 1, 1}, {3, -2, 5}, {100, 50, 15}},
      {"zoomed in", {0, 0, -10}, 0, 2.5f, {0, 0, 1, 1}, {1, 0, 0}, {120, 50, 10}},
      {"left half viewport", {0, 0, -10}, 0, 5, {0, 0, 0.5f, 1}, {0, 0, 0}, {50, 50, 10}},
      {"bottom half viewport", {0, 0, -10}, 0, 5, {0, 0, 1, 0.5f}, {1, 0, 0}, {105, 75, 10}},
      {"camera turned left", {0, 0, -10}, 90, 5, {0, 0, 1, 1}, {1, 0, 0}, {100, 60, 10}},
  };
  for (const Case& c : cases) {
    Camera* cam = MakeCamera(c.name, c.cameraPosition);
    cam->transform()->SetEulerAngles({0, 0, c.cameraAngle});
    cam->orthographicSize = c.size;
    cam->rect = c.viewport;
    ExpectNear(cam->WorldToScreenPoint(c.world), c.screen, c.name);
    ExpectNear(cam->ScreenToWorldPoint(c.screen), c.world, c.name);
    const glm::vec3 vp = cam->WorldToViewportPoint(c.world);
    ExpectNear(cam->ViewportToWorldPoint(vp), c.world, c.name);
  }
}

TEST_F(CameraTest, ViewportCornersAndViewBoundsSpanTheVisibleWorld) {
  // The view reaches 5 units up and down, and an aspect of 200 / 100 = 2 makes that 10 to each
  // side. Around x = 1 this spans -9 to 11.
  Camera* cam = MakeCamera("Main", {1, 0, -10});
  EXPECT_FLOAT_EQ(cam->aspect(), 2);
  // Viewport y runs up from the bottom, unlike screen y, and a depth of 10 leads from z = -10 to
  // the plane z = 0.
  ExpectNear(cam->ViewportToWorldPoint({1, 0.5f, 10}), {11, 0, 0}, "right edge");
  ExpectNear(cam->ViewportToWorldPoint({0, 0, 10}), {-9, -5, 0}, "bottom left");
  ExpectNear(cam->WorldToViewportPoint({1, 5, 0}), {0.5f, 1, 10}, "top middle");
  const Bounds2D view = cam->ViewBounds();
  EXPECT_NEAR(view.min.x, -9, 1e-3f);
  EXPECT_NEAR(view.max.x, 11, 1e-3f);
  EXPECT_NEAR(view.min.y, -5, 1e-3f);
  EXPECT_NEAR(view.max.y, 5, 1e-3f);
}

TEST_F(CameraTest, MainIsTheEnabledTaggedCameraOfLowestDepth) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* untagged = MakeCamera("Other", {});
  Camera* far = MakeCamera("Far", {});
  Camera* near = MakeCamera("Near", {});
  far->gameObject()->SetTag("MainCamera");
  near->gameObject()->SetTag("MainCamera");
  far->depth = 1;
  near->depth = -1;
  // The lowest depth of all, to show that a camera without the tag is passed over before depths
  // are compared.
  untagged->depth = -5;
  EXPECT_EQ(Camera::main(), near);
  near->SetEnabled(false);
  EXPECT_EQ(Camera::main(), far);
}

TEST(CameraWithoutRenderer, UsesTheDefaultScreenSize) {
  Engine engine;
  engine.scenes().RegisterScene("Lobby", 0, nullptr);
  engine.scenes().LoadScene("Lobby");
  Camera* cam = CreateGameObject("Main")->AddComponent<Camera>();
  EXPECT_EQ(cam->screenSize(), Camera::kDefaultScreenSize);
  // The centre (640, 360) is half of a 1280 by 720 screen. The depth is 0 because the camera is at
  // the origin too.
  ExpectNear(cam->WorldToScreenPoint({0, 0, 0}), {640, 360, 0}, "centre");
}

}  // namespace
}  // namespace tl
