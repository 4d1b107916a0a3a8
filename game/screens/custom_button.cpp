/*
 * Adds press feedback to the plain button by scaling a rectangle: it shrinks on pointer down,
 * returns to full size on release with a punch if the pointer is still over it, and eases back on
 * exit. The tweens are tagged with the rectangle as target, which is how one handler stops what
 * another started. Without a tween manager scales are set directly and the punch is left out.
 */
#include "game/screens/custom_button.hpp"

#include "engine/tween/tweens.hpp"

TL_REGISTER_COMPONENT(CustomButton);

void CustomButton::ScaleTo(tl::RectTransform* rect, float scale, float seconds) {
  if (!rect) return;
  if (!tl::TweenManager::TryCurrent()) {
    rect->SetLocalScale(glm::vec3(scale));
    return;
  }
  tl::Tweens::Kill(rect);
  tl::Ref<tl::RectTransform> target(rect);
  tl::Tweens::To([target] { return target ? target->localScale() : glm::vec3(1.f); },
                 [target](const glm::vec3& v) {
                   if (target) target->SetLocalScale(v);
                 },
                 glm::vec3(scale), seconds)
      .SetUnscaled()
      .SetTarget(rect)
      .SetLink(rect->LifeToken());
}

void CustomButton::Awake() {
  CustomButtonNormal::Awake();
  if (!rectTransMain) rectTransMain = dynamic_cast<tl::RectTransform*>(transform());
}

void CustomButton::OnPointerDown(tl::PointerEventData& data) {
  if (isInteractable) ScaleTo(rectTransMain.Get(), kPressedScale, kScaleSeconds);
  CustomButtonNormal::OnPointerDown(data);
}

void CustomButton::OnPointerUp(tl::PointerEventData& data) {
  if (isInteractable) {
    if (tl::RectTransform* rect = rectTransMain.Get()) {
      const bool animated = tl::TweenManager::TryCurrent() != nullptr;
      if (animated) tl::Tweens::Kill(rect);
      // The punch takes its base scale through the getter, so full size is set first; starting at
      // 0.9 would make 0.9 the scale it swings around.
      rect->SetLocalScale(glm::vec3(1.f));
      if (isPointerEnterOnUI && animated) {
        tl::Ref<tl::RectTransform> target(rect);
        tl::Tweens::Punch([target] { return target ? target->localScale() : glm::vec3(1.f); },
                          [target](const glm::vec3& v) {
                            if (target) target->SetLocalScale(v);
                          },
                          glm::vec3(kPunch), kScaleSeconds, kPunchVibrato, kPunchElasticity)
            .SetUnscaled()
            .SetTarget(rect)
            .SetLink(rect->LifeToken());
      }
    }
  }
  CustomButtonNormal::OnPointerUp(data);
}

void CustomButton::OnPointerExit(tl::PointerEventData& data) {
  // Runs whatever isInteractable says, so a button made non-interactable while held at 0.9 still
  // grows back to 1 when the pointer leaves.
  ScaleTo(rectTransMain.Get(), 1.f, kScaleSeconds);
  CustomButtonNormal::OnPointerExit(data);
}

void CustomButton::OnDestroy() {
  tl::RectTransform* rect = rectTransMain.Get();
  if (rect && tl::TweenManager::TryCurrent()) tl::Tweens::Kill(rect);
  CustomButtonNormal::OnDestroy();
}
