/*
 * Builds tweens for UI components from a getter, a setter, an end value and a duration. The
 * functions hand their lambdas to Linked, which creates the tween and links it to the component
 * being changed. The lambdas hold raw component pointers, so the component passed in must not be
 * null.
 */
#include "engine/ui/ui_tweens.hpp"

#include <memory>
#include <string>

#include "engine/ui/canvas_group.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"

namespace tl {

namespace {
// The type of the end value comes from what the getter returns and is not deduced from the
// argument.
template <class Getter, class Setter>
Tween Linked(Component* owner, Getter getter, Setter setter, const std::decay_t<std::invoke_result_t<Getter&>>& end, float seconds) {
  Tween tween = Tweens::To(std::move(getter), std::move(setter), end, seconds);
  return LinkToComponent(tween, owner);
}
}  // namespace

Tween DOFade(Graphic* g, float alpha, float seconds) {
  return Linked(g, [g] { return g->color.a; }, [g](float a) { g->color.a = a; }, alpha, seconds);
}

Tween DOFade(CanvasGroup* group, float alpha, float seconds) {
  return Linked(group, [group] { return group->alpha; }, [group](float a) { group->alpha = a; }, alpha, seconds);
}

// Alpha is part of the colour, so this and DOFade on the same graphic write the same channel.
Tween DOColor(Graphic* g, const Color& end, float seconds) {
  return Linked(g, [g] { return g->color; }, [g](const Color& c) { g->color = c; }, end, seconds);
}

Tween DOAnchorPos(RectTransform* rt, glm::vec2 end, float seconds) {
  return Linked(rt, [rt] { return rt->anchoredPosition(); }, [rt](const glm::vec2& p) { rt->SetAnchoredPosition(p); },
                end, seconds);
}

// The setter reads y afresh at each step, so a DOAnchorPosY tween can run alongside without being
// overwritten.
Tween DOAnchorPosX(RectTransform* rt, float end, float seconds) {
  return Linked(
      rt, [rt] { return rt->anchoredPosition().x; },
      [rt](float x) { rt->SetAnchoredPosition({x, rt->anchoredPosition().y}); }, end, seconds);
}

Tween DOAnchorPosY(RectTransform* rt, float end, float seconds) {
  return Linked(
      rt, [rt] { return rt->anchoredPosition().y; },
      [rt](float y) { rt->SetAnchoredPosition({rt->anchoredPosition().x, y}); }, end, seconds);
}

Tween DOSizeDelta(RectTransform* rt, glm::vec2 end, float seconds) {
  return Linked(rt, [rt] { return rt->sizeDelta(); }, [rt](const glm::vec2& s) { rt->SetSizeDelta(s); }, end, seconds);
}

Tween DOFillAmount(UiImage* image, float end, float seconds) {
  return Linked(image, [image] { return image->fillAmount(); }, [image](float f) { image->SetFillAmount(f); }, end,
                seconds);
}

// Steps go through SetValue, so listeners hear of each change. With wholeNumbers, moving from 0 to
// 3 raises the event only when the rounded value changes.
Tween DOValue(Slider* slider, float end, float seconds) {
  return Linked(slider, [slider] { return slider->value(); }, [slider](float v) { slider->SetValue(v); }, end,
                seconds);
}

Tween DOCounter(Text* text, int from, int to, float seconds) {
  // The count is kept apart from the label's string, in an int shared by both lambdas so that it
  // outlives this call. The label changes only when the setter runs, so creating the tween does
  // not itself write the starting number.
  auto current = std::make_shared<int>(from);
  return Linked(
      text, [current] { return *current; },
      [text, current](int v) {
        *current = v;
        text->text = std::to_string(v);
      },
      to, seconds);
}

}  // namespace tl
