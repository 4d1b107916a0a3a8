#pragma once
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/input/input.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/rect_transform_utility.hpp"

namespace tl::test {

/// A renderer that records what the UI draws, for checks of order, colour, clipping and placement.
class UiRecordingRenderer final : public Renderer {
 public:
  struct Draw {
    std::string kind;  // "quad", "geometry", "text"
    Color color;
    std::vector<glm::vec2> points;  // quad corners or vertex positions (screen px)
    std::optional<RectF> clip;
    std::string text;
  };

  explicit UiRecordingRenderer(glm::ivec2 size) : size_(size) {}
  glm::ivec2 OutputSize() const override { return size_; }
  void BeginFrame(const Color&) override { draws.clear(); }
  void EndFrame() override {}
  TextureResult CreateTexture(int, int, std::span<const std::uint8_t>) override { return {}; }
  TextureResult LoadTexture(std::span<const std::uint8_t>) override { return {}; }
  std::optional<glm::ivec2> TextureSize(TextureHandle) const override { return glm::ivec2(16, 16); }
  void DestroyTexture(TextureHandle) override {}
  void DrawQuad(const QuadDef& q) override {
    draws.push_back({"quad", q.color, {q.corners.begin(), q.corners.end()}, CurrentClip(), {}});
  }
  void DrawGeometry(TextureHandle, std::span<const Vertex> v, std::span<const int>) override {
    Draw d{"geometry", v.empty() ? Color{} : v[0].color, {}, CurrentClip(), {}};
    for (const Vertex& x : v) d.points.push_back(x.position);
    draws.push_back(std::move(d));
  }
  void DrawText(const TextDef& t) override { draws.push_back({"text", t.color, {}, CurrentClip(), std::string(t.text)}); }
  /// Ten units per character, one line of the font size.
  TextMetrics MeasureText(const TextDef& t) override {
    return {{10.f * static_cast<float>(t.text.size()), t.fontSize}, t.fontSize, 1};
  }
  std::optional<Image> ReadPixels() override { return std::nullopt; }
  std::optional<RenderError> SaveScreenshotPng(const std::string&) override { return RenderError::NotSupported; }
  RenderStats stats() const override { return {}; }

  std::vector<Draw> draws;

 protected:
  void ApplyClip(const std::optional<RectF>&) override {}

 private:
  glm::ivec2 size_;
};

/// An engine with a scene, the input and a recording renderer of 800 × 600 px, and builders for UI
/// objects. Input is fed the way the app feeds it: one BeginFrame per frame, then events, then Tick.
class UiTest : public ::testing::Test {
 protected:
  static constexpr glm::ivec2 kScreen{800, 600};

  void SetUp() override {
    engine.SetService<Input>(&input);
    engine.SetService<Renderer>(&renderer);
    engine.scenes().RegisterScene("Ui", 0, nullptr);
    engine.scenes().LoadScene("Ui");
  }
  void TearDown() override { engine.Shutdown(); }

  /// A root canvas of one unit per pixel.
  Canvas* MakeCanvas(int sortingOrder = 0) {
    GameObject* go = CreateGameObject("Canvas " + std::to_string(sortingOrder));
    auto* canvas = go->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    canvas->Layout();
    return canvas;
  }

  /// A UI object under `parent`, with point anchors at `anchor` unless stretched by `anchorMax`.
  RectTransform* MakeRect(const std::string& name, Transform* parent, glm::vec2 position, glm::vec2 size,
                          glm::vec2 anchorMin = {0.5f, 0.5f}, glm::vec2 anchorMax = {0.5f, 0.5f}) {
    GameObject* go = CreateGameObject(name, parent);
    auto* rt = static_cast<RectTransform*>(go->ReplaceTransform(std::make_unique<RectTransform>()));
    rt->SetAnchors(anchorMin, anchorMax);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(position);
    return rt;
  }
  RectTransform* RectOf(Canvas* canvas) { return canvas->rectTransform(); }

  /// One frame with no new input.
  void Frame(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      input.BeginFrame();
      engine.Tick();
    }
  }
  void Down(glm::vec2 p) {
    input.BeginFrame();
    input.PointerDown(p);
    engine.Tick();
  }
  void Up(glm::vec2 p) {
    input.BeginFrame();
    input.PointerUp(p);
    engine.Tick();
  }
  void Move(glm::vec2 p) {
    input.BeginFrame();
    input.PointerMove(p);
    engine.Tick();
  }
  /// Down in one frame, up in the next, at a screen point (px, y down).
  void Click(glm::vec2 p) {
    Down(p);
    Up(p);
  }
  /// A click on the centre of an object's rectangle.
  void ClickOn(GameObject* go) { Click(RectTransformUtility::ScreenCenter(*static_cast<RectTransform*>(go->transform()))); }
  /// Down at `from`, `steps` moves to `to`, up there.
  void Drag(glm::vec2 from, glm::vec2 to, int steps = 4) {
    Down(from);
    for (int i = 1; i <= steps; ++i) Move(from + (to - from) * (static_cast<float>(i) / steps));
    Up(to);
  }

  Input input;
  UiRecordingRenderer renderer{kScreen};
  Engine engine;
};

}  // namespace tl::test
