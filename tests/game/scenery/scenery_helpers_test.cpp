// The single-purpose scenery helpers: the parallax strip, the screen-filling sprite, the prop that
// faces the surf side, the toggled object, the scrolling texture and the logging background.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/physics/collider_2d.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/physics/rigidbody_2d.hpp"
#include "engine/platform/recording_log_sink.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/ui/toggle.hpp"
#include "game/frame/game_manager.hpp"
#include "game/scenery/bg_scroll.hpp"
#include "game/scenery/flip_prop_items.hpp"
#include "game/scenery/offset_texture.hpp"
#include "game/scenery/parallax.hpp"
#include "game/scenery/resize_sprite_to_screen.hpp"
#include "game/scenery/sprite_disabler.hpp"
#include "game/scenery/texture_quad_renderer.hpp"

namespace {

constexpr float kFrame = 1.f / 60.f;

/// A sprite of `widthPx` × `heightPx` at 100 px per unit on a texture nothing draws.
tl::Sprite TestSprite(int widthPx, int heightPx) {
  return tl::Sprite::FromTexture(tl::TextureHandle{1}, {widthPx, heightPx});
}

class SceneryHelpers : public ::testing::Test {
 protected:
  // The scene is registered with a null builder, so it adds no objects of its own and each test
  // creates what it needs.
  SceneryHelpers() {
    engine.scenes().RegisterScene("Lobby", 0, nullptr);
    engine.scenes().LoadScene("Lobby");
  }
  ~SceneryHelpers() override { engine.Shutdown(); }
  /// An object with a sprite renderer, its components added while it is inactive so a test can wire
  /// them before they start.
  tl::GameObject* SpriteObject(const std::string& name, int widthPx = 500, int heightPx = 200) {
    tl::GameObject* go = tl::CreateGameObject(name);
    go->SetActive(false);
    go->AddComponent<tl::SpriteRenderer>()->sprite = TestSprite(widthPx, heightPx);
    return go;
  }
  tl::Engine engine;
};

// Ten units a second at 60 frames a second is 1/6 unit a frame: 6 frames give −1, 30 frames give
// −5, and the 31st would give −5.17, past the 5.1 width.
TEST_F(SceneryHelpers, AParallaxLayerTravelsTenUnitsASecondLeftAndJumpsBackOneWidthPastItsStart) {
  tl::GameObject* go = SpriteObject("Layer", 510);  // 5.1 world units wide
  go->transform()->SetPosition({0, 1.5f, 2});
  auto* layer = go->AddComponent<Parallax>();
  layer->parallaxEf = 1.f;
  go->SetActive(true);
  engine.TickFrames(6, kFrame);  // 0.1 s
  EXPECT_NEAR(go->transform()->position().x, -1.f, 1e-4f);
  EXPECT_EQ(go->transform()->position().y, 1.5f);
  EXPECT_EQ(go->transform()->position().z, 2.f);
  EXPECT_NEAR(layer->length, 5.1f, 1e-5f);

  engine.TickFrames(24, kFrame);  // at −5.0: not yet past the start less one width
  EXPECT_NEAR(go->transform()->position().x, -5.f, 1e-3f);
  engine.Tick(kFrame);  // −5.17 is past: it sits at −5.1 and starts over
  EXPECT_FLOAT_EQ(go->transform()->position().x, -5.1f);
  // The travelled distance is cleared in the same frame that shows −5.1. The next frame counts
  // from the start position again and lands on −1/6, where counting on from the shown position
  // would give about −5.27.
  EXPECT_EQ(layer->distFromMiddle, 0.f);
  engine.Tick(kFrame);
  EXPECT_NEAR(go->transform()->position().x, -1.f / 6.f, 1e-4f) << "back at its start, one frame along";
}

struct FitCase {
  std::string screen;
  float viewportWidth;  // fraction of the 1280 × 720 output
  float factor;         // expected scale
};

// The view is 10 units high. Landscape is 10 × 1280 / 720 = 17.78 wide, so the 4 unit sprite
// scales by 4.44; square is 10 wide and scales by 2.5; portrait goes by height, 10 / 2 = 5.
TEST_F(SceneryHelpers, ASpriteFitsTheScreensHeightOnPortraitAndItsWidthOnSquareOrLandscape) {
  // A 4 × 2 unit sprite under a camera 10 units high.
  const FitCase cases[] = {
      {"landscape", 1.f, 10.f * 1280.f / 720.f / 4.f},
      {"square", 720.f / 1280.f, 10.f / 4.f},
      {"portrait", 360.f / 1280.f, 10.f / 2.f},
  };
  tl::GameObject* cam = tl::CreateGameObject("Camera");
  cam->SetTag("MainCamera");
  auto* camera = cam->AddComponent<tl::Camera>();
  // The orthographic size is half the view's height, hence 10 units.
  camera->orthographicSize = 5.f;
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.screen);
    // Narrowing the viewport changes the aspect while the output stays the same: 360 / 1280 of the
    // width leaves 360 × 720 pixels, a portrait view.
    camera->rect = {0, 0, c.viewportWidth, 1};
    tl::GameObject* go = SpriteObject("Backdrop " + c.screen, 400, 200);
    // An off-centre position and an uneven scale make both effects visible: the position is reset
    // to the origin, while the factor multiplies the scale already there, so y ends at twice x.
    go->transform()->SetPosition({3, -2, 4});
    go->transform()->SetLocalScale({1, 2, 1});
    go->AddComponent<ResizeSpriteToScreen>();
    go->SetActive(true);
    engine.Tick(kFrame);
    EXPECT_EQ(go->transform()->position(), glm::vec3(0.f));
    EXPECT_NEAR(go->transform()->localScale().x, c.factor, 1e-4f);
    EXPECT_NEAR(go->transform()->localScale().y, 2.f * c.factor, 1e-4f);
  }
}

struct FlipCase {
  int playerDirection;
  bool canFlipX;
  bool flipped;
};

TEST_F(SceneryHelpers, APropFacesTheSurfSideOnlyWhenThePlayerSurfsLeftAndItMayFlip) {
  tl::GameObject* hubObject = tl::CreateGameObject("Hub");
  // The hub stays inactive so its own start-up does not run; the test only needs its direction,
  // and sets the instance pointer by hand.
  hubObject->SetActive(false);
  auto* hub = hubObject->AddComponent<GameManager>();
  GameManager::instance = hub;
  const FlipCase cases[] = {{1, true, false}, {0, true, false}, {-1, true, true}, {-1, false, false}};
  for (const FlipCase& c : cases) {
    SCOPED_TRACE("direction " + std::to_string(c.playerDirection) + (c.canFlipX ? " may flip" : " fixed"));
    hub->playerDirection = c.playerDirection;
    // Every case gets a new prop, activated only after the direction and the flag are set, so no
    // earlier result carries over.
    tl::GameObject* go = SpriteObject("Prop");
    auto* flip = go->AddComponent<FlipPropItems>();
    flip->spriteRenderers = go->GetComponent<tl::SpriteRenderer>();
    flip->canFlipX = c.canFlipX;
    go->SetActive(true);
    engine.Tick(kFrame);
    EXPECT_EQ(go->GetComponent<tl::SpriteRenderer>()->flipX, c.flipped);
  }
  // The pointer is static and would outlive this engine, and the next test relies on there being
  // no hub.
  GameManager::instance = nullptr;
}

TEST_F(SceneryHelpers, WithoutTheHubAPropKeepsItsSideAndSaysWhy) {
  // Created before the prop starts, so that the warning from its first frame is recorded.
  tl::RecordingLogSink log;
  tl::GameObject* go = SpriteObject("Prop");
  auto* flip = go->AddComponent<FlipPropItems>();
  flip->spriteRenderers = go->GetComponent<tl::SpriteRenderer>();
  flip->canFlipX = true;
  go->SetActive(true);
  engine.Tick(kFrame);
  EXPECT_FALSE(go->GetComponent<tl::SpriteRenderer>()->flipX);
  EXPECT_TRUE(log.Contains("GameManager.instance", tl::LogLevel::Warn));
}

TEST_F(SceneryHelpers, TheWaveToggleShowsAndHidesItsObject) {
  tl::GameObject* wave = tl::CreateGameObject("Wave");
  tl::GameObject* go = tl::CreateGameObject("WaveToggle");
  go->SetActive(false);
  go->AddComponent<tl::Toggle>();
  auto* disabler = go->AddComponent<SpriteDisabler>();
  // Wired while the object is inactive, so the switch knows its target when it starts.
  disabler->wave = wave->transform();
  go->SetActive(true);
  tl::Toggle* toggle = go->GetComponent<tl::Toggle>();
  toggle->SetIsOn(false);
  EXPECT_FALSE(wave->activeSelf());
  toggle->SetIsOn(true);
  EXPECT_TRUE(wave->activeSelf());
  // The wave is showing at this point, so if the switch still listened, turning the toggle off
  // would hide it and the last check would fail.
  go->SetActive(false);
  toggle->SetIsOn(false);
  EXPECT_TRUE(wave->activeSelf()) << "a disabled switch no longer moves it";
}

// Both renderers begin with the same material. Once scrolling runs, the sea's `sharedMaterial`
// refers to a copy of its own, which is why the offset is read through the renderer while `shared`
// has to stay at zero.
TEST_F(SceneryHelpers, AScrollingTextureMovesItsOwnMaterialAndLeavesTheSharedOneAlone) {
  auto shared = std::make_shared<QuadMaterial>();
  tl::GameObject* sea = tl::CreateGameObject("Sea");
  sea->SetActive(false);
  auto* seaRenderer = sea->AddComponent<TextureQuadRenderer>();
  seaRenderer->sharedMaterial = shared;
  sea->AddComponent<OffsetTexture>()->scrollSpeed = 0.5f;
  tl::GameObject* other = tl::CreateGameObject("OtherSea");
  other->AddComponent<TextureQuadRenderer>()->sharedMaterial = shared;
  sea->SetActive(true);
  engine.TickFrames(30, kFrame);
  // The offset follows the total clock time and not a sum kept by the component: 0.5 s at speed
  // 0.5 is 0.25. The next check rules out a match where both sides are still near zero.
  EXPECT_NEAR(seaRenderer->sharedMaterial->mainTextureOffset.x, tl::Time::time() * 0.5f, 1e-5f);
  EXPECT_GT(seaRenderer->sharedMaterial->mainTextureOffset.x, 0.2f);
  EXPECT_EQ(seaRenderer->sharedMaterial->mainTextureOffset.y, 0.f);
  EXPECT_EQ(shared->mainTextureOffset, glm::vec2(0.f)) << "the material other renderers share is untouched";
  EXPECT_EQ(other->GetComponent<TextureQuadRenderer>()->sharedMaterial, shared);
}

TEST_F(SceneryHelpers, TheBackgroundLogsTheTagThenTheNameOfWhatHitsIt) {
  tl::Physics2D::SetGravity({0, -10});
  tl::GameObject* bg = tl::CreateGameObject("Background");
  // Only the rock has a rigidbody, so the background stays put and the rock is pulled down onto
  // it.
  bg->AddComponent<tl::BoxCollider2D>()->SetSize({20, 1});
  bg->AddComponent<BGScroll>();
  tl::GameObject* rock = tl::CreateGameObject("Rock");
  rock->SetTag("Obstacle");
  rock->transform()->SetPosition({0, 1, 0});
  rock->AddComponent<tl::Rigidbody2D>();
  rock->AddComponent<tl::BoxCollider2D>();
  // Recording starts after the setup, so the lines come from the simulated frames.
  tl::RecordingLogSink log;
  // Each frame lasts one default fixed step, which keeps physics in pace with the frame count.
  engine.TickFrames(60, tl::Clock::kDefaultFixedDeltaTime);
  std::vector<std::string> lines;
  for (const auto& line : log.lines) lines.push_back(line.message);
  const auto tag = std::find(lines.begin(), lines.end(), "Obstacle");
  ASSERT_NE(tag, lines.end());
  // The tag could be the last line logged; without this check the next line would read past the
  // end. The name must follow directly, with nothing logged in between.
  ASSERT_NE(tag + 1, lines.end());
  EXPECT_EQ(*(tag + 1), "Rock");
}

}  // namespace
