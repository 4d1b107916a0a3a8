#pragma once
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include <glm/vec3.hpp>

#include "engine/tween/sequence.hpp"
#include "engine/tween/tween.hpp"
#include "engine/tween/tween_manager.hpp"
#include "engine/tween/value_tween.hpp"
#include "engine/tween/vibration_tween.hpp"

namespace tl {

/// Makes tweens in the current `TweenManager`. Every tween plays from the manager's next update,
/// with ease OutQuad unless set otherwise. Values are read and written through the given functions,
/// so any property can be animated; the target shortcuts (DOMove, ...) are built on these.
struct Tweens {
  /// The value type a getter returns.
  template <class Getter>
  using ValueOf = std::decay_t<std::invoke_result_t<Getter&>>;

  /// From the value read when it starts (after its delay) to `end` in `seconds`. Float, int (a
  /// count-up: rounded steps), glm vectors and `Color`.
  template <class Getter, class Setter>
  static Tween To(Getter getter, Setter setter, const std::type_identity_t<ValueOf<Getter>>& end, float seconds) {
    using T = ValueOf<Getter>;
    auto node = std::make_shared<ValueTween<T>>(std::move(getter), std::move(setter), end, seconds);
    return Adopt(node);
  }

  /// From `from` (put in place at once; an offset from the current value when `relative`) to the
  /// current value, in `seconds`.
  template <class Getter, class Setter>
  static Tween From(Getter getter, Setter setter, const std::type_identity_t<ValueOf<Getter>>& from, float seconds,
                    bool relative = false) {
    using T = ValueOf<Getter>;
    auto node = std::make_shared<ValueTween<T>>(std::move(getter), std::move(setter), T{}, seconds);
    node->MakeFrom(from, relative);
    return Adopt(node);
  }

  /// Kicks the value towards start + `punch` and lets it swing back to the start in `seconds`.
  static Tween Punch(std::function<glm::vec3()> getter, std::function<void(const glm::vec3&)> setter,
                     const glm::vec3& punch, float seconds, int vibrato = 10, float elasticity = 1.f);
  /// Shakes the value by up to `strength` per axis for `seconds`, back at the start at the end.
  /// `random01` (uniform in [0, 1]) drives the jolts, so a seeded source gives a repeatable shake.
  static Tween Shake(std::function<glm::vec3()> getter, std::function<void(const glm::vec3&)> setter, float seconds,
                     const glm::vec3& strength, std::function<float()> random01, int vibrato = 10,
                     float randomness = 90.f, bool fadeOut = true);

  /// An empty sequence, playing from the next update once it has items.
  static Sequence NewSequence();

  /// Kills every tween made for `target` (see `SetTarget`); returns how many.
  static int Kill(const void* target, bool complete = false);

 private:
  static Tween Adopt(const std::shared_ptr<TweenNode>& node);
};

}  // namespace tl
