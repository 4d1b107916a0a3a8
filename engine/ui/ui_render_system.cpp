/*
 * Gets the root canvases drawn, either by joining the render system as a pass or by drawing whole
 * frames with a lone renderer, and updates each canvas's layout just before drawing it.
 */
#include "engine/ui/ui_render_system.hpp"

#include "engine/ui/canvas.hpp"

namespace tl {

void UiRenderSystem::DrawCanvases(Renderer& renderer) {
  for (Canvas* canvas : Canvas::RootCanvases()) {
    canvas->LayoutIfChanged();
    canvas->Draw(renderer);
  }
}

void UiRenderSystem::Render() {
  // While the pass is active, drawing happens through it.
  if (pass_.Active()) return;
  Engine* engine = Engine::TryCurrent();
  if (!engine) return;
  if (RenderSystem* renderSystem = engine->Service<RenderSystem>()) {
    pass_ = renderSystem->AddPass(kPassOrder, [](Renderer& renderer) { DrawCanvases(renderer); });
    return;
  }
  if (Renderer* renderer = engine->Service<Renderer>()) {
    renderer->BeginFrame(clearColor);
    DrawCanvases(*renderer);
    renderer->EndFrame();
  }
}

}  // namespace tl
