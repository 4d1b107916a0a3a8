#pragma once
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace tl {
template <class T>
class FieldSet;
}
class TextureQuadRenderer;

/// Scrolls a texture sideways for good: each frame its renderer's own material starts the texture
/// at (elapsed time × `scrollSpeed`, 0).
class OffsetTexture : public tl::Component {
 public:
  float scrollSpeed = 0.5f;  // textures per s
  tl::Ref<TextureQuadRenderer> rend;

  static void Describe(tl::FieldSet<OffsetTexture>& f);
  void Start() override;
  void Update() override;
};
