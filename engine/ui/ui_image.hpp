#pragma once
#include "engine/render/sprite.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/layout_element_interfaces.hpp"
#include "engine/ui/rect_transform.hpp"

namespace tl {

enum class ImageType {
  Simple,  // the sprite stretched over the rectangle
  Sliced,  // 9-slice by the sprite's border: the border keeps one unit per pixel, the middle stretches
  Filled,  // a part of the sprite, by `fillMethod`, `fillOrigin` and `fillAmount`
};

enum class FillMethod { Horizontal, Vertical, Radial360 };

/// A sprite (or a flat colour when it has none) over its rectangle. Registered for documents as
/// "Image": its "sprite" field names a downloadable sprite, loaded when the image wakes (the flat
/// colour shows until it arrives); code may also set `sprite` directly.
class UiImage : public Graphic, public ILayoutElement {
 public:
  ~UiImage() override;
  Sprite sprite;
  /// Loads the sprite of this asset key through the asset system (no-op without one); "" clears.
  void SetSpriteKey(const std::string& key);
  const std::string& spriteKey() const { return spriteKey_; }
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  /// Where a fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial360: 0 bottom,
  /// 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  bool fillClockwise = true;  // Radial360: the direction of the sweep as seen on screen
  /// Simple and Filled: the sprite keeps its proportions, centred in the rectangle.
  bool preserveAspect = false;

  float fillAmount() const { return fillAmount_; }
  /// Clamped to 0..1.
  void SetFillAmount(float amount);

  void PopulateMesh(UiMesh& mesh, const Color& color) override;

  // Layout: the sprite's size in pixels is the preferred size.
  float minSize(int axis) const override { return 0; }
  float preferredSize(int axis) const override;
  std::uint64_t layoutInputs() const override {
    return LayoutDigest().Add(preferredSize(0), preferredSize(1)).value();
  }
  float flexibleSize(int axis) const override { return -1; }

  static void Describe(FieldSet<UiImage>& f);
  void Awake() override;
  void OnDestroy() override;

 private:
  void ReleaseLoaded();
  std::string spriteKey_;
  std::shared_ptr<const Sprite> loaded_;
  std::uint64_t loadGeneration_ = 0;

  /// The rectangle the sprite covers (the whole rectangle, or its aspect-fitted middle).
  Rect DrawRect(const Rect& r) const;
  void FillLinear(UiMesh& mesh, const Rect& r, const RectF& uv, const Color& color) const;
  void FillRadial(UiMesh& mesh, const Rect& r, const RectF& uv, const Color& color) const;

  float fillAmount_ = 1;
};

}  // namespace tl
