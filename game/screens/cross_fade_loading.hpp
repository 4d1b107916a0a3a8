#pragma once
#include <functional>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/tween/tween.hpp"

namespace tl {
class UiImage;
}

/// The full-screen fade that covers screen changes. Every fade runs on unscaled time.
class CrossFadeLoading : public tl::Component {
 public:
  static constexpr float kFadeSeconds = 1.f;  // s of ShowLoading and CloseLoading

  tl::Ref<tl::UiImage> fadeInOutImage;

  static void Describe(tl::FieldSet<CrossFadeLoading>& f);

  /// Comes up: fades the image in, then runs `onComplete`.
  void ShowLoading(std::function<void()> onComplete);
  /// Fades the image out, then goes away.
  void CloseLoading();
  /// Comes up fully covered and fades out over `seconds`, then goes away.
  void FadeOutNClose(float seconds);


 private:
  void FadeTo(float alpha, float seconds, std::function<void()> then);

  tl::Tween fade;
};
