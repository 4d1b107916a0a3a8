/*
 * Checks what RenderSystem draws, in which order and where. The first group runs it against a
 * recording renderer, where sprites are recognised by a number hidden in their tint, so the
 * expected order is a plain list of ids. The second group draws small textures through SdlRenderer
 * and samples pixels on both sides of an edge. Both use a 200 × 100 output and a camera at z = -10
 * that shows 10 pixels per unit, so the world origin lands at pixel (100, 50). Changes made to the
 * scene show after the next engine tick.
 */
#include "engine/render/render_system.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/sdl_renderer.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "tests/engine/render/recording_renderer.hpp"
#include "tests/engine/render/render_test_util.hpp"

namespace tl {
namespace {

using test::Near;
using test::Rgba;

// Identifies a sprite in the recorded draws by the red channel of its tint.
Color Tag(int id) { return Color::FromBytes(static_cast<std::uint8_t>(id), 255, 255); }
// Rounds because id / 255 × 255 in floats may come out slightly below the id, and truncating would
// then give the number before it.
int IdOf(const Color& c) { return static_cast<int>(std::lround(c.r * 255)); }

class RenderSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.scenes().RegisterScene("Lobby", 0, nullptr);
    engine.scenes().LoadScene("Lobby");
    system = &engine.EnsureModule<RenderSystem>(output);
    camera = CreateGameObject("Main Camera")->AddComponent<Camera>();
    camera->transform()->SetPosition({0, 0, -10});
  }
  void TearDown() override { engine.Shutdown(); }
  // The 10 × 10 px texture at 10 pixels per unit makes a sprite one unit wide, which is 10 px on
  // screen.
  SpriteRenderer* MakeSprite(int id, glm::vec3 position, const char* layer = "Default", int order = 0) {
    GameObject* go = CreateGameObject("Sprite" + std::to_string(id));
    go->transform()->SetPosition(position);
    auto* sr = go->AddComponent<SpriteRenderer>();
    sr->sprite = Sprite::FromTexture(TextureHandle{1}, {10, 10}, 10);
    sr->color = Tag(id);
    sr->sortingLayerName = layer;
    sr->sortingOrder = order;
    return sr;
  }
  std::vector<int> DrawnIds() {
    std::vector<int> ids;
    for (const auto& d : output.draws) {
      // Tag leaves green at full, so quads with a weaker green, such as a dark background, are not
      // taken for sprites.
      if (d.kind == "quad" && d.color.g == 1) ids.push_back(IdOf(d.color));
    }
    return ids;
  }

  // Declared before the engine and so destroyed after it: the render system inside the engine
  // draws into this object.
  test::RecordingRenderer output{{200, 100}};
  Engine engine;
  RenderSystem* system = nullptr;
  Camera* camera = nullptr;
};

// Layer comes first, so sprite 3 leads despite order 10 and sprite 1 ends despite order -5. Within
// Default, sprite 5 has order 0. Of the three with order 3, sprite 4 is 15 units from the camera
// and the other two 10, so it goes before them.
TEST_F(RenderSystemTest, SortsBySortingLayerThenOrderThenDepth) {
  system->SetSortingLayers({"Background", "Default", "Foreground"});
  EXPECT_EQ(system->SortingLayerIndex("Nowhere"), system->SortingLayerIndex("Default"));
  MakeSprite(1, {0, 0, 0}, "Foreground", -5);
  MakeSprite(2, {0, 0, 0}, "Default", 3);
  MakeSprite(3, {0, 0, 0}, "Background", 10);
  MakeSprite(4, {0, 0, 5}, "Default", 3);   // same layer and order, farther: first
  MakeSprite(5, {0, 0, 0}, "Nowhere", 0);   // unknown layer: Default
  MakeSprite(6, {0, 0, 0}, "Default", 3);   // a tie keeps creation order
  engine.Tick();
  EXPECT_EQ(DrawnIds(), (std::vector<int>{3, 5, 4, 2, 6, 1}));
}

// The view spans x from -10 to 10. Sprites 2 to 5 each fail for a different reason: outside the
// view, masked layer, disabled, no texture. Only sprite 1 is left.
TEST_F(RenderSystemTest, DrawsOnlyWhatEachCameraSees) {
  MakeSprite(1, {0, 0, 0});
  MakeSprite(2, {30, 0, 0});  // beyond the right edge (10 units)
  SpriteRenderer* hidden = MakeSprite(3, {1, 1, 0});
  hidden->gameObject()->SetLayer(5);
  SpriteRenderer* disabled = MakeSprite(4, {0, 0, 0});
  disabled->SetEnabled(false);
  MakeSprite(5, {2, 0, 0})->sprite = Sprite{};  // nothing to draw
  // The mask holds one bit per layer; clearing bit 5 hides layer 5 from this camera and leaves the
  // rest visible.
  camera->cullingMask &= ~(1u << 5);
  engine.Tick();
  EXPECT_EQ(DrawnIds(), (std::vector<int>{1}));
}

// The camera with depth -1 was created second but draws first. Both see the sprite, hence quad1
// twice, and the passes follow once all cameras are done, by their number and not by the order in
// which they were added.
TEST_F(RenderSystemTest, CamerasDrawInDepthOrderThenPassesInTheirOrder) {
  camera->depth = 2;
  camera->backgroundColor = Tag(200);
  Camera* first = CreateGameObject("First")->AddComponent<Camera>();
  first->depth = -1;
  first->backgroundColor = Tag(100);
  first->transform()->SetPosition({0, 0, -10});
  // Without this the second camera would also paint its background, and a quad200 would appear
  // between the two sprites.
  camera->clearFlags = CameraClearFlags::DepthOnly;
  MakeSprite(1, {0, 0, 0});
  Subscription late = system->AddPass(10, [&](Renderer&) { output.Mark("pass:late"); });
  Subscription early = system->AddPass(-10, [&](Renderer&) { output.Mark("pass:early"); });
  engine.Tick();
  std::vector<std::string> kinds;
  for (const auto& d : output.draws) kinds.push_back(d.kind == "quad" ? "quad" + std::to_string(IdOf(d.color)) : d.kind);
  // The first camera clears (its colour starts the frame) and draws the sprite; the second only
  // draws (DepthOnly).
  EXPECT_EQ(output.cleared, Tag(100));
  EXPECT_EQ(kinds, (std::vector<std::string>{"quad1", "quad1", "pass:early", "pass:late"}));
  // Resetting the subscription removes the pass, so the next frame holds two sprite quads and the
  // late pass: 3 draws.
  early.Reset();
  engine.Tick();
  EXPECT_EQ(output.draws.back().kind, "pass:late");
  EXPECT_EQ(IdOf(output.draws[output.draws.size() - 2].color), 1);
  EXPECT_EQ(output.draws.size(), 3u);
  EXPECT_EQ(system->cameras(), (std::vector<Camera*>{first, camera}));
}

// A background can start the frame only if it covers everything and hides what lies beneath.
// Otherwise the frame starts in the system's clearColor and the background is drawn as a quad.
TEST_F(RenderSystemTest, OnlyACameraFillingTheWholeFrameOpaquelyBecomesItsClearColour) {
  struct Case {
    const char* name;
    RectF rect;
    float alpha;
    bool cleared;  // true: the frame starts in the camera's colour and no background quad is drawn
  };
  const Case cases[] = {
      {"whole frame, opaque", {0, 0, 1, 1}, 1, true},
      {"half the frame", {0, 0, 0.5f, 1}, 1, false},
      {"translucent", {0, 0, 1, 1}, 0.5f, false},
  };
  system->clearColor = Color::Black();
  for (const Case& c : cases) {
    camera->rect = c.rect;
    camera->backgroundColor = Color{0.2f, 0.4f, 0.6f, c.alpha};
    engine.Tick();
    // The scene has no sprites, so a first draw in this colour must be the background.
    const bool backgroundQuad = !output.draws.empty() && output.draws.front().color == camera->backgroundColor;
    EXPECT_EQ(output.cleared == camera->backgroundColor, c.cleared) << c.name;
    EXPECT_EQ(backgroundQuad, !c.cleared) << c.name;
  }
}

// If rendering ran before LateUpdate, the second frame would still show the sprite at x = 0,
// spanning 95..105.
TEST_F(RenderSystemTest, RendersAfterLateUpdate) {
  struct MoveLate : Component {
    void LateUpdate() override { transform()->SetPosition({1, 0, 0}); }
  };
  SpriteRenderer* sr = MakeSprite(1, {0, 0, 0});
  sr->gameObject()->AddComponent<MoveLate>();
  engine.Tick();
  engine.Tick();  // the first frame only starts the component
  ASSERT_EQ(DrawnIds(), (std::vector<int>{1}));
  const auto& quad = output.draws.back();
  // 10 px per unit; the 1-unit sprite centred on x = 1 spans 105..115.
  EXPECT_NEAR(quad.corners[0].x, 105, 1e-3f);
  EXPECT_NEAR(quad.corners[2].x, 115, 1e-3f);
}

// Messages are sent on a change of visibility, not on every frame. The log is kept across the
// steps, so each step lists everything expected so far and a repeated message would show up.
TEST_F(RenderSystemTest, TellsObjectsWhenTheirRendererEntersAndLeavesTheView) {
  struct Watcher : Component {
    std::vector<std::string>* log;
    void OnBecameVisible() override { log->push_back("visible"); }
    void OnBecameInvisible() override { log->push_back("invisible"); }
  };
  std::vector<std::string> log;
  SpriteRenderer* sr = MakeSprite(1, {30, 0, 0});
  sr->gameObject()->AddComponent<Watcher>()->log = &log;
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> log;
    bool visible;
  };
  const std::vector<Step> steps = {
      {"starts outside", [] {}, {}, false},
      {"moves in", [&] { sr->transform()->SetPosition({9, 0, 0}); }, {"visible"}, true},
      {"stays in", [] {}, {"visible"}, true},
      {"moves out", [&] { sr->transform()->SetPosition({-30, 0, 0}); }, {"visible", "invisible"}, false},
      {"moves in again", [&] { sr->transform()->SetPosition({0, 0, 0}); }, {"visible", "invisible", "visible"}, true},
      {"renderer disabled", [&] { sr->SetEnabled(false); }, {"visible", "invisible", "visible", "invisible"}, false},
      {"culled by layer", [&] { sr->SetEnabled(true); camera->cullingMask = 0; }, {"visible", "invisible", "visible", "invisible"}, false},
  };
  // Visibility is judged during the tick, after all changes of a step. In the last step the
  // renderer is enabled and masked at once, so it stays invisible and no message is added.
  for (const Step& s : steps) {
    s.act();
    engine.Tick();
    EXPECT_EQ(log, s.log) << s.what;
    EXPECT_EQ(sr->isVisible(), s.visible) << s.what;
  }
  Destroy(sr->gameObject());
  // The camera sees every layer again, so the missing message comes from the object being gone and
  // not from the mask.
  camera->cullingMask = ~0u;
  engine.Tick();
  engine.Tick();  // a destroyed renderer is simply forgotten
  EXPECT_EQ(log.size(), 4u);
}

// The same scene drawn for real: placement by pivot and pixels per unit, flips, 9-slice, viewports.
class RenderSystemPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    SdlRendererDef def;
    def.width = 200;
    def.height = 100;
    sdl = SdlRenderer::Create(def);
    ASSERT_TRUE(sdl);
    engine = std::make_unique<Engine>();
    engine->scenes().RegisterScene("Lobby", 0, nullptr);
    engine->scenes().LoadScene("Lobby");
    engine->EnsureModule<RenderSystem>(*sdl);
    camera = CreateGameObject("Main Camera")->AddComponent<Camera>();
    camera->transform()->SetPosition({0, 0, -10});
    camera->backgroundColor = Color::Black();
  }
  // The engine is released while the renderer its render system draws to still exists; the member
  // order would give the same sequence.
  void TearDown() override { engine.reset(); }
  Image Frame() {
    engine->Tick();
    return sdl->ReadPixels().value_or(Image{});
  }
  // Calls pixel for each place, row by row, and packs four bytes a pixel, so a w × h texture takes
  // w × h × 4 bytes.
  Sprite Texture(int w, int h, const std::function<Rgba(int, int)>& pixel, float ppu) {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const Rgba p = pixel(x, y);
        rgba.insert(rgba.end(), p.begin(), p.end());
      }
    }
    TextureResult t = sdl->CreateTexture(w, h, rgba);
    EXPECT_TRUE(t.ok());
    return Sprite::FromTexture(t.texture, {w, h}, ppu);
  }

  std::unique_ptr<SdlRenderer> sdl;
  std::unique_ptr<Engine> engine;
  Camera* camera = nullptr;
};

constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlack{0, 0, 0, 255}, kBlue{0, 0, 255, 255};

// With the pivot in the lower left corner the sprite covers x 110..130 and y 30..40 on screen,
// since screen y grows downwards. The samples at x = 108 and y = 41 lie just outside.
TEST_F(RenderSystemPixels, SpritesLandByPivotAndPixelsPerUnitAndFlipAboutThePivot) {
  // 20×10 px at 10 px per unit: 2×1 units, 20×10 screen px. Left half red, right half green.
  auto* sr = CreateGameObject("Board")->AddComponent<SpriteRenderer>();
  sr->sprite = Texture(20, 10, [](int x, int) { return x < 10 ? kRed : kGreen; }, 10);
  sr->sprite.pivot = {0, 0};
  sr->transform()->SetPosition({1, 1, 0});
  Image img = Frame();
  // World (1, 1) is screen (110, 40); the sprite goes right and up from there.
  EXPECT_TRUE(Near(img.At(112, 35), kRed));
  EXPECT_TRUE(Near(img.At(127, 35), kGreen));
  EXPECT_TRUE(Near(img.At(108, 35), kBlack));
  EXPECT_TRUE(Near(img.At(112, 41), kBlack));
  sr->flipX = true;  // mirrored about the pivot: now spans 90..110, green on the left
  img = Frame();
  EXPECT_TRUE(Near(img.At(92, 35), kGreen));
  EXPECT_TRUE(Near(img.At(107, 35), kRed));
  EXPECT_TRUE(Near(img.At(112, 35), kBlack));
}

// One unit of border stays 10 px on screen, so red covers x 60..70. Plain stretching would make it
// a third of the width, about 27 px, and reach past x = 75. Likewise y = 35 is green here but
// would be red with a 20 px border.
TEST_F(RenderSystemPixels, SlicedSpritesKeepTheirBorder) {
  // 30×30 px: a 10 px red border round a green middle, 10 px per unit.
  auto* sr = CreateGameObject("Panel")->AddComponent<SpriteRenderer>();
  sr->sprite = Texture(30, 30, [](int x, int y) { return x < 10 || x >= 20 || y < 10 || y >= 20 ? kRed : kGreen; }, 10);
  sr->sprite.border = {10, 10, 10, 10};
  sr->drawMode = SpriteDrawMode::Sliced;
  sr->size = {8, 6};  // 80×60 px centred: x 60..140, y 20..80
  const Image img = Frame();
  EXPECT_FALSE(sdl->SaveScreenshotPng((test::OutputDir() / "sliced_sprite.png").string()).has_value());
  EXPECT_TRUE(Near(img.At(65, 50), kRed, 10));
  EXPECT_TRUE(Near(img.At(75, 50), kGreen, 10));  // a stretched border would still be red here
  EXPECT_TRUE(Near(img.At(100, 25), kRed, 10));
  EXPECT_TRUE(Near(img.At(100, 35), kGreen, 10));
  EXPECT_TRUE(Near(img.At(135, 75), kRed, 10));
  EXPECT_TRUE(Near(img.At(55, 50), kBlack));
}

// Each camera gets 100 × 100 px. The sprite is 400 px wide around x = 50 but must end at x = 99,
// and the second camera, 100 units away, sees none of it. It is 20 px high, so (50, 10) shows the
// left camera's blue.
TEST_F(RenderSystemPixels, ViewportsClipAndClearTheirOwnPart) {
  camera->rect = {0, 0, 0.5f, 1};
  camera->backgroundColor = Color::FromBytes(0, 0, 255);
  Camera* right = CreateGameObject("Right")->AddComponent<Camera>();
  right->rect = {0.5f, 0, 0.5f, 1};
  right->backgroundColor = Color::Black();
  right->depth = 1;
  right->transform()->SetPosition({100, 0, -10});
  auto* sr = CreateGameObject("Wide")->AddComponent<SpriteRenderer>();
  sr->sprite = Texture(1, 1, [](int, int) { return kRed; }, 1);
  sr->transform()->SetLocalScale({40, 2, 1});  // 40 units wide: would spill into the right half
  const Image img = Frame();
  EXPECT_TRUE(Near(img.At(50, 50), kRed));
  EXPECT_TRUE(Near(img.At(50, 10), kBlue));
  EXPECT_TRUE(Near(img.At(150, 50), kBlack));
  EXPECT_TRUE(Near(img.At(99, 50), kRed));
  EXPECT_TRUE(Near(img.At(100, 50), kBlack));
}

}  // namespace
}  // namespace tl
