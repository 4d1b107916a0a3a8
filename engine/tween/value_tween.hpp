#pragma once
#include <functional>
#include <utility>

#include "engine/tween/tween_node.hpp"
#include "engine/tween/tween_value.hpp"

namespace tl {

/// A tween of one value read and written through functions: from its start (read when the tween
/// first plays, after its delay) to an end value, or from a given value back to the current one.
template <class T>
class ValueTween : public TweenNode {
 public:
  using Getter = std::function<T()>;
  using Setter = std::function<void(const T&)>;

  ValueTween(Getter getter, Setter setter, T end, float seconds)
      : getter_(std::move(getter)), setter_(std::move(setter)), end_(std::move(end)) {
    duration = seconds;
  }

  /// Turns this into a tween from `from` to the current value, putting `from` in place at once.
  void MakeFrom(const T& from, bool relative) {
    end_ = getter_();
    start_ = relative ? TweenValue<T>::Add(end_, from) : from;
    fromApplied_ = true;
    setter_(start_);
  }

  const T& startValue() const { return start_; }
  const T& endValue() const { return end_; }

 protected:
  void Startup() override {
    if (fromApplied_) return;
    start_ = getter_();
    if (relative) end_ = TweenValue<T>::Add(start_, end_);
  }

  void ApplyLoop(int loop, double loopPosition) override {
    const double d = LoopDuration();
    float t = d > 0.0 ? static_cast<float>(loopPosition / d) : 1.f;
    if (loopType == LoopType::Yoyo && loop % 2 == 1) t = 1.f - t;
    setter_(TweenValue<T>::Lerp(start_, end_, EvaluateEase(ease, t)));
  }

 private:
  Getter getter_;
  Setter setter_;
  T start_{};
  T end_;
  bool fromApplied_ = false;
};

}  // namespace tl
