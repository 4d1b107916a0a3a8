// The run's scenery as the shipped game scene places it, on both sides of the wave: a far shore that
// drifts slower than the horizon the way the world scrolls and wraps with the view always covered, a
// lighthouse on it that faces the surf side, and a sheen on the sea that scrolls with the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "engine/core/game_object.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "game/assets/addressable_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/scenery/flip_prop_items.hpp"
#include "game/scenery/image_updater.hpp"
#include "game/scenery/offset_texture.hpp"
#include "game/scenery/parallax.hpp"
#include "game/scenery/texture_quad_renderer.hpp"
#include "tests/game/screens/lobby_document.hpp"

namespace {

constexpr float kFrame = 1.f / 60.f;

nlohmann::json GameDocument() {
  std::ifstream in(std::string(TL_SOURCE_DIR) + "/content/resources/scenes/game.json");
  return nlohmann::json::parse(in, nullptr, false);
}

const nlohmann::json* Root(const nlohmann::json& scene, const std::string& name) {
  for (const auto& root : scene["roots"]) {
    if (root.value("name", "") == name) return &root;
  }
  return nullptr;
}

class RunScenery : public lobbytest::ShippedLobbyFixture {
 protected:
  void SetUp() override {
    OpenEngine(renderer, "scenery/run-data");
    baked = lobbytest::StartBakedContent(*engine);
    scene = GameDocument();
    ASSERT_FALSE(scene.is_discarded());
    ASSERT_TRUE(Root(scene, "GameCamera") && Root(scene, "Scenery"));
    // The run's camera where a run starts; its follower needs a surfer, so it stays out.
    nlohmann::json camera = *Root(scene, "GameCamera");
    auto& components = camera["components"];
    components.erase(std::remove_if(components.begin(), components.end(),
                                    [](const nlohmann::json& c) { return c.value("type", "") == "CameraFollow"; }),
                     components.end());
    engine->scenes().RegisterScene("Game", 1, [this, camera](tl::Scene&) {
      tl::CreateGameObject("GameManager")->AddComponent<GameManager>();
      GameManager::instance->playerDirection = direction;
      tl::CreateGameObject("Assets")->AddComponent<AddressableManager>();
      tl::Instantiate(camera);
      scenery = tl::Instantiate(*Root(scene, "Scenery"));
    });
  }

  /// Loads the scene for a run to the right (1) or the left (−1) and waits for the scenery's art.
  void LoadRun(int side) {
    direction = side;
    engine->scenes().LoadScene("Game");
    for (int i = 0; i < 600 && !ArtArrived(); ++i) Frames(1);
  }

  tl::Transform* Find(const std::string& path) const { return scenery ? scenery->transform()->Find(path) : nullptr; }

  bool ArtArrived() const {
    for (const char* path : {"FarShore", "FarShore/Next", "FarShore/Prev", "FarShore/Lighthouse",
                             "FarShore/Next/Lighthouse", "FarShore/Prev/Lighthouse"}) {
      tl::Transform* t = Find(path);
      auto* sprite = t ? t->gameObject()->GetComponent<tl::SpriteRenderer>() : nullptr;
      if (!sprite || !sprite->sprite) return false;
    }
    tl::Transform* sheen = Find("SeaSheen");
    auto* quad = sheen ? sheen->gameObject()->GetComponent<TextureQuadRenderer>() : nullptr;
    return quad && quad->sprite;
  }

  tl::NullRenderer renderer;
  bool baked = false;
  nlohmann::json scene;
  int direction = 1;
  tl::GameObject* scenery = nullptr;
};

TEST_F(RunScenery, TheFarShoreLighthouseAndSeaSheenFollowTheSurfSideAndKeepTheViewCovered) {
  ASSERT_TRUE(baked) << "the scenery's art is baked content";
  // The horizon is the nearer layer: the far shore must drift slower than it at the run's lowest speed.
  const nlohmann::json& horizon = (*Root(scene, "Backdrop"))["children"][1];
  ASSERT_EQ(horizon.value("name", ""), "Horizon");
  const float horizonSpeed = horizon["components"][0].value("SpeedRatio", 0.f) * GameManager::kMinRunSpeed;
  const int seaOrder = (*Root(scene, "Sea"))["components"][0].value("sortingOrder", 0);

  for (int side : {1, -1}) {
    SCOPED_TRACE(side == 1 ? "riding right" : "riding left");
    LoadRun(side);
    ASSERT_TRUE(ArtArrived());

    for (const char* path : {"FarShore/Lighthouse", "FarShore/Next/Lighthouse", "FarShore/Prev/Lighthouse"}) {
      auto* flip = Find(path)->gameObject()->GetComponent<FlipPropItems>();
      ASSERT_TRUE(flip && flip->canFlipX && flip->spriteRenderers) << path;
      EXPECT_EQ(flip->spriteRenderers->flipX, side < 0) << path << " shines ahead of the surfer";
    }

    tl::GameObject* shore = Find("FarShore")->gameObject();
    auto* strip = shore->GetComponent<Parallax>();
    ASSERT_NE(strip, nullptr);
    const auto* art = shore->GetComponent<tl::SpriteRenderer>();
    EXPECT_LT(art->sortingOrder, horizon["children"][0]["components"][0].value("sortingOrder", 0));
    // The strip's copies one width to each side show the same art, filled in by its sprite filler.
    ASSERT_NE(shore->GetComponent<ImageUpdater>(), nullptr);
    for (const char* copy : {"FarShore/Next", "FarShore/Prev"}) {
      const auto* tile = Find(copy)->gameObject()->GetComponent<tl::SpriteRenderer>();
      EXPECT_EQ(tile->sprite.texture, art->sprite.texture) << copy;
      EXPECT_NEAR(std::abs(Find(copy)->localPosition().x), strip->length, 1e-3f) << copy;
    }
    const float drift = std::abs(strip->speed * strip->parallaxEf) * Parallax::kTravelPerSpeed;
    EXPECT_GT(drift, 0.f);
    EXPECT_LT(drift, horizonSpeed);

    tl::GameObject* sheen = Find("SeaSheen")->gameObject();
    auto* quad = sheen->GetComponent<TextureQuadRenderer>();
    auto* scroll = sheen->GetComponent<OffsetTexture>();
    ASSERT_TRUE(quad && scroll);
    EXPECT_GT(quad->sortingOrder, seaOrder) << "over the sea, under everything that rides it";
    EXPECT_LT(quad->sortingOrder, -45);
    // The texture runs toward the quad's −x; the quad is mirrored on a run to the left, so the sheen
    // streams past the way the world does.
    EXPECT_EQ(sheen->transform()->localScale().x < 0.f, side < 0);

    // Over more than one whole cycle the strip drifts with the world and jumps back once by exactly
    // its width, while its three tiles cover the camera's view at every frame.
    const tl::Camera* camera = tl::Camera::main();
    ASSERT_NE(camera, nullptr);
    const float half = camera->orthographicSize * camera->aspect();
    const float cx = camera->transform()->position().x;
    const float offset = quad->material().mainTextureOffset.x;
    const float cycle = strip->length / drift;
    const tl::SpriteRenderer* tiles[] = {art, Find("FarShore/Next")->gameObject()->GetComponent<tl::SpriteRenderer>(),
                                         Find("FarShore/Prev")->gameObject()->GetComponent<tl::SpriteRenderer>()};
    int jumps = 0;
    float last = shore->transform()->position().x;
    for (int frame = 0; frame < static_cast<int>(cycle * 1.2f / kFrame); ++frame) {
      Frames(1);
      const float x = shore->transform()->position().x;
      const float step = x - last;
      last = x;
      if (std::abs(step) > 1.f) {
        ++jumps;
        EXPECT_NEAR(step, side * strip->length, drift * kFrame * 2.f) << "back by one width, onto the same picture";
      } else {
        EXPECT_NEAR(step, side * -drift * kFrame, drift * kFrame * 1.01f) << "frame " << frame;
      }
      float left = cx, right = cx;
      for (const tl::SpriteRenderer* tile : tiles) {
        left = std::min(left, tile->WorldBounds()->min.x);
        right = std::max(right, tile->WorldBounds()->max.x);
      }
      EXPECT_LE(left, cx - half) << "frame " << frame;
      EXPECT_GE(right, cx + half) << "frame " << frame;
      if (::testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(jumps, 1);
    EXPECT_GT(quad->material().mainTextureOffset.x, offset) << "the sheen scrolls";
  }
}

}  // namespace
