/*
 * Runs tweens on one picked element of a list: a slide, a fill, or a slide with a fill that is
 * followed by a slide back out. An index outside the list, or an empty reference, skips that
 * element's part. The tweens are linked to the component's life token.
 */
#include "game/player/generic_stunt_button.hpp"

#include "engine/prefab/component_registry.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_tweens.hpp"

TL_REGISTER_COMPONENT(GenericStuntButton);

namespace {
template <class T>
T* At(const std::vector<tl::Ref<T>>& list, int index) {
  return index >= 0 && index < static_cast<int>(list.size()) ? list[index].Get() : nullptr;
}
}  // namespace

void GenericStuntButton::SetFillAmount(const Rects& rects, const Images& images, int index, float fadeInEnd,
                                       float fadeOutEnd, float duration, float fillEnd, float fillDuration,
                                       tl::Ease ease) {
  tl::RectTransform* rect = At(rects, index);
  tl::UiImage* image = At(images, index);
  if (rect) tl::DOAnchorPosX(rect, fadeInEnd, duration).SetLink(LifeToken());
  // With no image there is no fill to finish, so the rect stays at fadeInEnd.
  if (!image) return;
  tl::Ref<tl::RectTransform> slide(rect);
  const auto token = LifeToken();
  tl::DOFillAmount(image, fillEnd, fillDuration)
      .SetEase(ease)
      .OnComplete([slide, fadeOutEnd, duration, token] {
        // The slide out waits for the fill, not for the slide in, and checks the reference because
        // the rect may be gone by then. A fadeOutEnd of 300 ends at x −300.
        if (slide) tl::DOAnchorPosX(slide.Get(), -fadeOutEnd, duration).SetLink(token);
      })
      .SetLink(token);
}

void GenericStuntButton::SetOnlyFillAmount(const Images& images, int index, float fillEnd, float fillDuration,
                                           tl::Ease ease) {
  if (tl::UiImage* image = At(images, index)) tl::DOFillAmount(image, fillEnd, fillDuration).SetEase(ease).SetLink(LifeToken());
}

void GenericStuntButton::SetAnchorPosX(const Rects& rects, int index, float end, float duration) {
  if (tl::RectTransform* rect = At(rects, index)) tl::DOAnchorPosX(rect, end, duration).SetLink(LifeToken());
}
