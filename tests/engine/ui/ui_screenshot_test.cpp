/*
 * This test draws a whole settings panel through the real renderer offscreen, saves it as a
 * picture and checks chosen pixels. The fixture brings up an engine around the renderer and offers
 * helpers that make rectangles, images and labels. The test builds the panel from them, ticks the
 * engine and reads the pixels back. Layout sizes are in canvas units and pixel checks in screen
 * pixels, two thirds as large, so sample areas are mostly taken from the screen rectangles of the
 * elements.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/input/input.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/sdl_renderer.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/rect_transform_utility.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/toggle.hpp"
#include "engine/ui/ui_image.hpp"

namespace {

using namespace tl;

/// A small canvas drawn through the SDL renderer offscreen, written as a PNG to look at.
class UiScreenshot : public ::testing::Test {
 protected:
  static constexpr int kWidth = 640, kHeight = 400;  // px; the canvas is laid out for 960 × 600

  void SetUp() override {
    std::string error;
    SdlRendererDef def;
    def.target = SdlRendererDef::Target::Offscreen;
    def.width = kWidth;
    def.height = kHeight;
    sdl = SdlRenderer::Create(def, &error);
    ASSERT_NE(sdl, nullptr) << error;
    engine = std::make_unique<Engine>();
    // The engine is handed plain pointers to the renderer and the input, both of which the fixture
    // owns and must keep alive for as long as the engine exists.
    engine->SetService<Renderer>(sdl.get());
    engine->SetService<Input>(&input);
    engine->EnsureModule<RenderSystem>(*sdl).clearColor = Color::FromBytes(20, 24, 32);
    engine->scenes().RegisterScene("Ui", 0, nullptr);
    engine->scenes().LoadScene("Ui");
  }
  void TearDown() override {
    // This also runs when set-up stopped because no renderer could be made, and then there is no
    // engine. Otherwise the engine is shut down and destroyed here, before the renderer it draws
    // with goes away with the fixture.
    if (engine) engine->Shutdown();
    engine.reset();
  }

  RectTransform* Rect(const std::string& name, Transform* parent, glm::vec2 pos, glm::vec2 size,
                      glm::vec2 anchorMin = {0.5f, 0.5f}, glm::vec2 anchorMax = {0.5f, 0.5f}) {
    GameObject* go = CreateGameObject(name, parent);
    // A new object comes with another transform, so it is replaced before use. Pointers to the old
    // one must not be kept.
    auto* rt = static_cast<RectTransform*>(go->ReplaceTransform(std::make_unique<RectTransform>()));
    rt->SetAnchors(anchorMin, anchorMax);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return rt;
  }
  UiImage* Img(RectTransform* rt, Color color, const Sprite* sprite = nullptr) {
    auto* image = rt->gameObject()->AddComponent<UiImage>();
    image->color = color;
    // Without a sprite the image keeps its default type and is drawn as a plain coloured area.
    // With one it is sliced, so the rounded corners keep their shape at different sizes.
    if (sprite) {
      image->sprite = *sprite;
      image->type = ImageType::Sliced;
    }
    return image;
  }
  Text* Label(RectTransform* rt, const std::string& s, float size, TextAnchor align, Color color,
              FontStyle style = FontStyle::Regular) {
    auto* text = rt->gameObject()->AddComponent<Text>();
    text->text = s;
    text->fontSize = size;
    text->alignment = align;
    text->color = color;
    text->fontStyle = style;
    return text;
  }
  /// A white rounded square with a soft edge, 9-sliced by its corner radius.
  Sprite RoundedSprite() {
    constexpr int n = 32, radius = 12;
    // The pixels start out opaque white and only alpha is changed below, so the image's own colour
    // decides what is seen.
    std::vector<std::uint8_t> px(n * n * 4, 255);
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        // The pixel centre is clamped to the inner square from 12 to 20, and the distance to that
        // point tells how far out the pixel lies. Along a straight side, pixel (0, 16) is 11.5
        // away and gets 12 - 11.5 + 0.5 = 1, fully opaque. The corner pixel (0, 0) is about 16.3
        // away and becomes transparent. Values in between soften the edge.
        const float cx = std::clamp(x + 0.5f, float(radius), float(n - radius));
        const float cy = std::clamp(y + 0.5f, float(radius), float(n - radius));
        const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
        px[(y * n + x) * 4 + 3] = static_cast<std::uint8_t>(255 * std::clamp(radius - d + 0.5f, 0.f, 1.f));
      }
    }
    TextureResult t = sdl->CreateTexture(n, n, px);
    // A fatal assertion cannot be used here, because it returns without a value and this function
    // must return a sprite.
    EXPECT_TRUE(t.ok()) << t.message;
    Sprite s = Sprite::FromTexture(t.texture, {n, n});
    s.border = {radius, radius, radius, radius};
    return s;
  }

  Input input;
  std::unique_ptr<SdlRenderer> sdl;
  std::unique_ptr<Engine> engine;
};

// Counts pixels whose red, green and blue each lie within the tolerance, which is inclusive; alpha
// is not compared. The area's edges are truncated to whole pixels, with the right and bottom ones
// excluded, so 20 × 20 covers 400 pixels. There is no clipping to the image, so the area has to
// lie inside it.
int CountNear(const Image& img, RectF area, std::array<std::uint8_t, 4> color, int tolerance) {
  int n = 0;
  for (int y = static_cast<int>(area.y); y < static_cast<int>(area.yMax()); ++y) {
    for (int x = static_cast<int>(area.x); x < static_cast<int>(area.xMax()); ++x) {
      auto p = img.At(x, y);
      bool near = true;
      for (int i = 0; i < 3; ++i) near = near && std::abs(p[i] - color[i]) <= tolerance;
      n += near ? 1 : 0;
    }
  }
  return n;
}

TEST_F(UiScreenshot, APanelWithAnImageAButtonASliderAToggleAndAField) {
  const Sprite rounded = RoundedSprite();
  GameObject* root = CreateGameObject("Canvas");
  auto* canvas = root->AddComponent<Canvas>();
  canvas->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  canvas->referenceResolution = {960, 600};
  Transform* c = root->transform();

  RectTransform* panel = Rect("Panel", c, {0, 0}, {-120, -60}, {0, 0}, {1, 1});
  Img(panel, Color::FromBytes(236, 240, 245), &rounded);
  RectTransform* title = Rect("Title", panel, {0, -20}, {-40, 60}, {0, 1}, {1, 1});
  title->SetPivot({0.5f, 1.f});
  Label(title, "SETTINGS", 40, TextAnchor::MiddleCenter, Color::FromBytes(30, 40, 60), FontStyle::Bold);

  RectTransform* picture = Rect("Picture", panel, {40, -110}, {200, 200}, {0, 1}, {0, 1});
  picture->SetPivot({0, 1});
  Img(picture, Color::FromBytes(40, 140, 200), &rounded);
  RectTransform* timer = Rect("Timer", picture, {0, 0}, {150, 150});
  UiImage* ring = Img(timer, Color::FromBytes(250, 200, 60));
  // No sprite was passed, so the type is chosen here. The fill is kept partial so that the
  // picture's blue and the ring's yellow both appear in the check across it.
  ring->type = ImageType::Filled;
  ring->fillMethod = FillMethod::Radial360;
  ring->fillOrigin = 2;
  ring->SetFillAmount(0.7f);

  RectTransform* button = Rect("Button", panel, {-40, 40}, {240, 80}, {1, 0}, {1, 0});
  button->SetPivot({1, 0});
  Img(button, Color::FromBytes(230, 90, 60), &rounded);
  button->gameObject()->AddComponent<Button>();
  RectTransform* buttonLabel = Rect("Label", button, {0, 0}, {0, 0}, {0, 0}, {1, 1});
  Label(buttonLabel, "PLAY", 36, TextAnchor::MiddleCenter, Color::White(), FontStyle::Bold);

  RectTransform* slider = Rect("Slider", panel, {290, -150}, {400, 24}, {0, 1}, {0, 1});
  slider->SetPivot({0, 0.5f});
  Img(slider, Color::FromBytes(190, 198, 210), &rounded);
  RectTransform* fillArea = Rect("Fill Area", slider, {0, 0}, {0, 0}, {0, 0}, {1, 1});
  RectTransform* fill = Rect("Fill", fillArea, {0, 0}, {0, 0}, {0, 0}, {1, 1});
  Img(fill, Color::FromBytes(60, 170, 110), &rounded);
  RectTransform* handleArea = Rect("Handle Area", slider, {0, 0}, {0, 0}, {0, 0}, {1, 1});
  RectTransform* handle = Rect("Handle", handleArea, {0, 0}, {40, 20}, {0, 0}, {0, 1});
  Img(handle, Color::FromBytes(255, 255, 255), &rounded);
  auto* s = slider->gameObject()->AddComponent<Slider>();
  s->fillRect = fill;
  s->handleRect = handle;
  // The pixel checks on both sides of the handle depend on this value. The "60%" in the label
  // below is fixed text and does not follow it.
  s->SetValue(0.6f);
  RectTransform* sliderLabel = Rect("Volume", panel, {290, -110}, {400, 40}, {0, 1}, {0, 1});
  sliderLabel->SetPivot({0, 0.5f});
  Label(sliderLabel, "Music volume  <b>60%</b>", 26, TextAnchor::MiddleLeft, Color::FromBytes(30, 40, 60));

  RectTransform* toggle = Rect("Toggle", panel, {290, -220}, {44, 44}, {0, 1}, {0, 1});
  toggle->SetPivot({0, 0.5f});
  Img(toggle, Color::FromBytes(255, 255, 255), &rounded);
  RectTransform* check = Rect("Checkmark", toggle, {0, 0}, {28, 28});
  auto* t = toggle->gameObject()->AddComponent<Toggle>();
  t->graphic = Img(check, Color::FromBytes(60, 170, 110), &rounded);
  RectTransform* toggleLabel = Rect("Label", toggle, {60, 0}, {300, 44}, {0, 0.5f}, {0, 0.5f});
  toggleLabel->SetPivot({0, 0.5f});
  Label(toggleLabel, "Sound effects", 26, TextAnchor::MiddleLeft, Color::FromBytes(30, 40, 60));

  RectTransform* field = Rect("Field", panel, {40, -350}, {560, 56}, {0, 1}, {0, 1});
  field->SetPivot({0, 0.5f});
  Img(field, Color::White(), &rounded);
  RectTransform* fieldText = Rect("Text", field, {0, 0}, {-32, 0}, {0, 0}, {1, 1});
  auto* f = field->gameObject()->AddComponent<InputField>();
  f->textComponent = Label(fieldText, "", 26, TextAnchor::MiddleLeft, Color::FromBytes(30, 40, 60));
  // The label was created empty; its text comes from the field, which needs its text component for
  // that.
  f->SetText("surfer@example.com");

  engine->TickFrames(2);
  const std::filesystem::path dir = std::filesystem::path(TL_BINARY_DIR) / "test-output" / "ui";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "ui_canvas.png").string();
  // The call returns a value only on failure, namely the error, so an empty result means the
  // picture was written.
  ASSERT_FALSE(sdl->SaveScreenshotPng(path).has_value());
  auto img = sdl->ReadPixels();
  ASSERT_TRUE(img.has_value());

  // The canvas scale is 640 / 960: the panel leaves 40 px at the sides and 20 at top and bottom.
  EXPECT_NEAR(canvas->scale(), 2.f / 3, 1e-5f);
  // The area holds 400 pixels and the strip below 12000. The limits sit slightly under that to
  // allow for a few stray pixels.
  EXPECT_GT(CountNear(*img, {100, 40, 20, 20}, {236, 240, 245, 255}, 2), 390) << "the panel";
  EXPECT_GT(CountNear(*img, {0, 0, 30, 400}, {20, 24, 32, 255}, 2), 11900) << "the clear colour beside it";
  // The button is orange with white text inside it.
  const RectF b = RectTransformUtility::ScreenRect(*button);
  // Text and rounded corners take some of the area away, so half of it in the button's colour is
  // enough.
  EXPECT_GT(CountNear(*img, b, {230, 90, 60, 255}, 3), b.w * b.h * 0.5f);
  EXPECT_GT(CountNear(*img, b, {255, 255, 255, 255}, 3), 150) << "the label";
  // The slider is green left of its handle and grey right of it.
  const RectF sl = RectTransformUtility::ScreenRect(*slider);
  EXPECT_GT(CountNear(*img, {sl.x + sl.w * 0.3f, sl.y + 6, 10, 4}, {60, 170, 110, 255}, 3), 35);
  EXPECT_GT(CountNear(*img, {sl.x + sl.w * 0.85f, sl.y + 6, 10, 4}, {190, 198, 210, 255}, 3), 35);
  // 9-slice cells meet without seams: across the picture every pixel is its blue or the fill's
  // yellow, and down the empty end of the field every pixel is white.
  const RectF pic = RectTransformUtility::ScreenRect(*picture);
  // The row starts and ends about 2 px inside the picture, which keeps the soft edge out of the
  // count. Since the two colour counts must add up to the full width, a single seam pixel of
  // another colour fails the test.
  const RectF row{std::ceil(pic.x) + 2, std::floor(pic.y + pic.h / 2), std::floor(pic.w) - 4, 1};
  EXPECT_EQ(CountNear(*img, row, {40, 140, 200, 255}, 2) + CountNear(*img, row, {250, 200, 60, 255}, 2),
            static_cast<int>(row.w));
  const RectF fr = RectTransformUtility::ScreenRect(*field);
  // At 95% of the width the column lies beyond the end of the short text, and the same margin
  // keeps it off the soft top and bottom edges.
  const RectF column{std::floor(fr.x + fr.w * 0.95f), std::ceil(fr.y) + 2, 1, std::floor(fr.h) - 4};
  EXPECT_EQ(CountNear(*img, column, {255, 255, 255, 255}, 2), static_cast<int>(column.h));
  // The title's text lies inside its rectangle, centred.
  const RectF tr = RectTransformUtility::ScreenRect(*title);
  // The bounds start crossed over, so a title that drew nothing leaves x0 above x1 and fails the
  // assertion instead of giving a false centre. Dark pixels count as text against the light panel.
  // The clear colour is dark too, so the title's rectangle must stay within the panel for this to
  // work.
  int x0 = kWidth, x1 = 0;
  for (int y = static_cast<int>(tr.y); y < static_cast<int>(tr.yMax()); ++y) {
    for (int x = static_cast<int>(tr.x); x < static_cast<int>(tr.xMax()); ++x) {
      auto p = img->At(x, y);
      if (p[0] < 120 && p[1] < 120) x0 = std::min(x0, x), x1 = std::max(x1, x);
    }
  }
  ASSERT_LT(x0, x1) << "the title drew";
  // Letter shapes differ at the two ends of the word, so the middle of the dark span may be up to
  // 3 px off the screen's centre at 320.
  EXPECT_NEAR((x0 + x1) / 2.f, kWidth / 2.f, 3);
}

}  // namespace
