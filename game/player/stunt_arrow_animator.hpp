#pragma once
#include "engine/core/component.hpp"
#include "engine/tween/sequence.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// The arrow that points up while an air stunt waits for a take-off: while enabled it rises from
/// `startPos` to `endPos` in `time` seconds, fading in over the first two thirds, and starts over.
/// On a canvas it moves its anchored y and fades its image; in the world its local y and its sprite.
class StuntArrowAnimator : public tl::Component {
 public:
  float startPos = 0.f, endPos = 1.f;  ///< anchored (px) or local (world units) y
  float time = 0.6f;                   ///< s of one rise

  static void Describe(tl::FieldSet<StuntArrowAnimator>& f);
  void OnEnable() override;
  void OnDisable() override;

 private:
  void PutBack();
  float Alpha() const;
  void SetAlpha(float a);
  float Y() const;
  void SetY(float y);
  tl::Sequence sequence_;
};
