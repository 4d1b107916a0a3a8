/*
 * Fades a full-screen image in and out through FadeTo, which keeps a single tween so that a new
 * fade replaces the one still running. The object is switched on before each fade that the public
 * methods start to show cover, and the fade-outs switch it off in their completion callback.
 */
#include "game/screens/cross_fade_loading.hpp"

#include "engine/tween/tweens.hpp"
#include "engine/ui/ui_image.hpp"

TL_REGISTER_COMPONENT(CrossFadeLoading);

void CrossFadeLoading::Describe(tl::FieldSet<CrossFadeLoading>& f) {
  f.Ref("fadeInOutImage", &CrossFadeLoading::fadeInOutImage);
}

void CrossFadeLoading::FadeTo(float alpha, float seconds, std::function<void()> then) {
  fade.Kill();
  tl::UiImage* image = fadeInOutImage.Get();
  // Without an image or a tween manager the end state is reached at once, and `then` runs before
  // this call returns.
  if (!image || !tl::TweenManager::TryCurrent()) {
    if (image) image->color.a = alpha;
    if (then) then();
    return;
  }
  tl::Ref<tl::UiImage> target(image);
  fade = tl::Tweens::To([target] { return target ? target->color.a : 0.f; },
                        [target](float a) {
                          if (target) target->color.a = a;
                        },
                        alpha, seconds)
             .SetUnscaled()
             .SetLink(LifeToken())
             .OnComplete(std::move(then));
}

void CrossFadeLoading::ShowLoading(std::function<void()> onComplete) {
  gameObject()->SetActive(true);
  FadeTo(1.f, kFadeSeconds, std::move(onComplete));
}

void CrossFadeLoading::CloseLoading() {
  tl::Ref<CrossFadeLoading> self(this);
  FadeTo(0.f, kFadeSeconds, [self] {
    if (self) self->gameObject()->SetActive(false);
  });
}

void CrossFadeLoading::FadeOutNClose(float seconds) {
  gameObject()->SetActive(true);
  // FadeTo starts from the alpha the image has, so full cover is set first.
  if (tl::UiImage* image = fadeInOutImage.Get()) image->color.a = 1.f;
  tl::Ref<CrossFadeLoading> self(this);
  FadeTo(0.f, seconds, [self] {
    if (self) self->gameObject()->SetActive(false);
  });
}

