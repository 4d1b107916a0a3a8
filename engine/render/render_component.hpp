#pragma once
#include <optional>
#include <string>

#include <glm/mat4x4.hpp>

#include "engine/core/component.hpp"
#include "engine/render/renderer.hpp"

namespace tl {

class Camera;

/// An axis-aligned box in world units (x right, y up).
struct Bounds2D {
  glm::vec2 min{0.f}, max{0.f};
  bool Overlaps(const Bounds2D& o) const {
    return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
  }
};

/// What a render component draws with: the backend, the camera, and the camera's world → screen
/// mapping (screen px, origin top-left, y down).
struct DrawContext {
  Renderer& renderer;
  const Camera& camera;
  glm::mat4 worldToScreen;
};

/// Base of the components cameras draw (sprites, particles, meshes; shapes later). The render
/// system sorts them by sorting layer, then `sortingOrder`, then depth (farther z first), and tells
/// their object's components when they enter or leave every camera's view.
class RenderComponent : public Component {
 public:
  std::string sortingLayerName = "Default";
  int sortingOrder = 0;

  /// Whether any camera saw it in the last rendered frame.
  bool isVisible() const { return visible_; }

  /// The world-space box it covers; nothing when it has nothing to draw.
  virtual std::optional<Bounds2D> WorldBounds() const = 0;
  /// Draws through `context` for one camera; called only when its bounds meet the camera's view.
  virtual void Draw(const DrawContext& context) = 0;

 private:
  friend class RenderSystem;
  bool visible_ = false;
};

}  // namespace tl
