#pragma once
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/tween/ease.hpp"

namespace tl {
class RectTransform;
class UiImage;
template <class T>
class FieldSet;
}  // namespace tl

/// Slides and fills the pictures of a stunt hint: the operations the scene binds to its buttons.
class GenericStuntButton : public tl::Component {
 public:
  using Rects = std::vector<tl::Ref<tl::RectTransform>>;
  using Images = std::vector<tl::Ref<tl::UiImage>>;

  static void Describe(tl::FieldSet<GenericStuntButton>& f) {}

  /// Slides rect `index` in to `fadeInEnd`, fills image `index` to `fillEnd`, then slides the rect
  /// out to −`fadeOutEnd`.
  void SetFillAmount(const Rects& rects, const Images& images, int index, float fadeInEnd, float fadeOutEnd,
                     float duration, float fillEnd, float fillDuration, tl::Ease ease);
  void SetOnlyFillAmount(const Images& images, int index, float fillEnd, float fillDuration, tl::Ease ease);
  void SetAnchorPosX(const Rects& rects, int index, float end, float duration);
};
