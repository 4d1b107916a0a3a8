#pragma once
#include "engine/core/engine.hpp"
#include "engine/core/event.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderer.hpp"

namespace tl {

/// Draws the canvases over the cameras' picture. When the engine has a `RenderSystem` the UI joins
/// it as a render pass; otherwise, with a `Renderer` service alone, it draws whole frames itself.
/// An engine module, created by the first canvas.
class UiRenderSystem : public System {
 public:
  static constexpr int kPassOrder = 100;  // among the render system's passes
  int order() const override { return RenderSystem::kOrder - 1; }  // joins before that frame draws

  void Render() override;

  /// Lays out and draws every root canvas, lowest sorting order first, into a frame already begun.
  static void DrawCanvases(Renderer& renderer);

  /// The colour of frames this system draws alone.
  Color clearColor = Color::Black();

 private:
  Subscription pass_;
};

}  // namespace tl
