#pragma once
#include <glm/vec2.hpp>

#include "engine/core/color.hpp"
#include "engine/tween/transform_tweens.hpp"
#include "engine/tween/tweens.hpp"

namespace tl {

class CanvasGroup;
class Graphic;
class RectTransform;
class Slider;
class Text;
class UiImage;

// UI shortcuts over `Tweens::To`: each reads its start when it starts playing, ends at the given
// value after `seconds`, belongs to the component it animates (`DOKill(component)` stops it) and
// dies quietly with it.

/// The graphic's colour alpha (images, texts, raw images).
Tween DOFade(Graphic* graphic, float alpha, float seconds);
Tween DOFade(CanvasGroup* group, float alpha, float seconds);
Tween DOColor(Graphic* graphic, const Color& end, float seconds);
Tween DOAnchorPos(RectTransform* rect, glm::vec2 end, float seconds);
Tween DOAnchorPosX(RectTransform* rect, float end, float seconds);
Tween DOAnchorPosY(RectTransform* rect, float end, float seconds);
Tween DOSizeDelta(RectTransform* rect, glm::vec2 end, float seconds);
Tween DOFillAmount(UiImage* image, float end, float seconds);
/// The slider's value, raising its `onValueChanged` as it moves.
Tween DOValue(Slider* slider, float end, float seconds);
/// Counts whole numbers from `from` to `to` into the text.
Tween DOCounter(Text* text, int from, int to, float seconds);

}  // namespace tl
