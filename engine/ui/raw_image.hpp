#pragma once
#include "engine/ui/graphic.hpp"

namespace tl {

/// A texture over its rectangle through `uvRect` (normalised texture space, origin at the top-left);
/// a rect outside 0..1 repeats the texture, so moving it scrolls the image.
class RawImage : public Graphic {
 public:
  TextureHandle texture;
  RectF uvRect{0, 0, 1, 1};

  void Draw(Renderer& renderer, float alpha) override;

  static void Describe(FieldSet<RawImage>& f);
};

}  // namespace tl
