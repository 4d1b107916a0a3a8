/*
 * Loops a tween over the arrow's height and opacity for as long as the component is enabled.
 * OnEnable builds the sequence, whose callbacks go through Y, SetY, Alpha and SetAlpha; these look
 * up the canvas or world component at each call. PutBack restores the starting height and full
 * opacity after a step, and OnDisable kills the sequence.
 */
#include "game/player/stunt_arrow_animator.hpp"

#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/tween/ease.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_image.hpp"

void StuntArrowAnimator::Describe(tl::FieldSet<StuntArrowAnimator>& f) {
  f.Field("startPos", &StuntArrowAnimator::startPos)
      .Field("endPos", &StuntArrowAnimator::endPos)
      .Field("time", &StuntArrowAnimator::time);
}
TL_REGISTER_COMPONENT(StuntArrowAnimator);

float StuntArrowAnimator::Y() const {
  if (const auto* rect = dynamic_cast<const tl::RectTransform*>(transform())) return rect->anchoredPosition().y;
  return transform()->localPosition().y;
}

void StuntArrowAnimator::SetY(float y) {
  if (auto* rect = dynamic_cast<tl::RectTransform*>(transform())) {
    rect->SetAnchoredPosition({rect->anchoredPosition().x, y});
    return;
  }
  glm::vec3 p = transform()->localPosition();
  transform()->SetLocalPosition({p.x, y, p.z});
}

float StuntArrowAnimator::Alpha() const {
  if (auto* image = gameObject()->GetComponent<tl::UiImage>()) return image->color.a;
  if (auto* sprite = gameObject()->GetComponent<tl::SpriteRenderer>()) return sprite->color.a;
  return 1.f;
}

void StuntArrowAnimator::SetAlpha(float a) {
  // Both components are written when both exist, whereas Alpha reads the image first and the
  // sprite only without one.
  if (auto* image = gameObject()->GetComponent<tl::UiImage>()) image->color.a = a;
  if (auto* sprite = gameObject()->GetComponent<tl::SpriteRenderer>()) sprite->color.a = a;
}

void StuntArrowAnimator::PutBack() {
  SetY(startPos);
  SetAlpha(1.f);
}

void StuntArrowAnimator::OnEnable() {
  // A sequence left from an earlier enable would go on writing the height that the next line
  // resets.
  sequence_.Kill();
  SetY(startPos);
  // The callbacks hold this Ref and test it before use, so an empty one yields 0 or 1 instead of
  // being dereferenced.
  tl::Ref<StuntArrowAnimator> self(this);
  auto rise = tl::Tweens::To([self] { return self ? self->Y() : 0.f; },
                             [self](float y) {
                               if (self) self->SetY(y);
                             },
                             endPos, time);
  // At the default time of 0.6 s the fade takes 0.6 / 1.5 = 0.4 s.
  auto fade = tl::Tweens::To([self] { return self ? self->Alpha() : 1.f; },
                             [self](float a) {
                               if (self) self->SetAlpha(a);
                             },
                             1.f, time / 1.5f);
  sequence_ = tl::Tweens::NewSequence();
  sequence_.Append(rise).Join(fade).SetLoops(-1).OnStepComplete([self] {
    if (self) self->PutBack();
  });
  sequence_.SetLink(LifeToken());
}

void StuntArrowAnimator::OnDisable() { sequence_.Kill(); }
