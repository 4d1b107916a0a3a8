#pragma once
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/color.hpp"
#include "engine/render/render_component.hpp"
#include "engine/render/sprite.hpp"
#include "game/assets/addressable_manager.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// How a textured quad looks: a tint and where its main texture starts, in fractions of the
/// texture (the picture wraps around).
struct QuadMaterial {
  tl::Color color = tl::Color::White();
  glm::vec2 mainTextureOffset{0.f};
};

/// A rectangle of `size` world units, centred on its object, covered once by the texture of the asset
/// `texture`. Several renderers may share one material; `material()` gives this renderer a copy of
/// its own the first time it is asked, so changing it changes no other renderer.
class TextureQuadRenderer : public tl::RenderComponent {
 public:
  std::string texture;            // sprite asset key
  glm::vec2 size{1.f, 1.f};       // world units
  tl::Sprite sprite;              // set when the asset has loaded
  std::shared_ptr<QuadMaterial> sharedMaterial = std::make_shared<QuadMaterial>();

  /// This renderer's own material (copied from the shared one on first use).
  QuadMaterial& material();

  static void Describe(tl::FieldSet<TextureQuadRenderer>& f);
  void Awake() override;
  void OnDestroy() override;
  std::optional<tl::Bounds2D> WorldBounds() const override;
  void Draw(const tl::DrawContext& context) override;

 private:
  bool ownsMaterial_ = false;
  AddressableManager::SpriteCallbackId waiting_ = 0;
};
