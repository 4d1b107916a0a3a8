/*
 * Stands in for a real renderer and keeps a list of the draw calls of the current frame, in order,
 * so tests can check sorting and placement without pixels. BeginFrame starts a new list, the draw
 * methods append to it, and the list stays readable after EndFrame until the next frame begins.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/render/renderer.hpp"

namespace tl::test {

/// A renderer that records what it is asked to draw, for checks of order and placement.
class RecordingRenderer final : public Renderer {
 public:
  // Corners are filled for quads and vertices for geometry; the other kinds leave both empty.
  struct Draw {
    std::string kind;  // "quad", "geometry", "text", "pass:<name>"
    Color color;
    std::array<glm::vec2, 4> corners{};
    std::vector<Vertex> vertices;
  };

  explicit RecordingRenderer(glm::ivec2 size = {200, 100}) : size_(size) {}

  glm::ivec2 OutputSize() const override { return size_; }
  void BeginFrame(const Color& clear) override {
    cleared = clear;
    draws.clear();
    ++frames;
  }
  void EndFrame() override {}
  TextureResult CreateTexture(int, int, std::span<const std::uint8_t>) override { return {}; }
  TextureResult LoadTexture(std::span<const std::uint8_t>) override { return {}; }
  std::optional<glm::ivec2> TextureSize(TextureHandle) const override { return glm::ivec2(10, 10); }
  void DestroyTexture(TextureHandle) override {}
  void DrawQuad(const QuadDef& q) override { draws.push_back({"quad", q.color, q.corners, {}}); }
  // The vertices are copied, as the span need not outlive the call. The first one's colour stands
  // for the whole batch.
  void DrawGeometry(TextureHandle, std::span<const Vertex> v, std::span<const int>) override {
    draws.push_back({"geometry", v.empty() ? Color{} : v[0].color, {}, {v.begin(), v.end()}});
  }
  void DrawText(const TextDef& t) override { draws.push_back({"text", t.color, {}, {}}); }
  TextMetrics MeasureText(const TextDef&) override { return {}; }
  std::optional<Image> ReadPixels() override { return std::nullopt; }
  std::optional<RenderError> SaveScreenshotPng(const std::string&) override { return RenderError::NotSupported; }
  RenderStats stats() const override { return {}; }
  // Lets a render pass leave its own entry among the draws, so its place in the order shows.
  void Mark(const std::string& what) { draws.push_back({what, {}, {}, {}}); }

  std::vector<Draw> draws;
  Color cleared;  // the colour the last frame started from
  int frames = 0;

 protected:
  void ApplyClip(const std::optional<RectF>&) override {}

 private:
  glm::ivec2 size_;
};

}  // namespace tl::test
