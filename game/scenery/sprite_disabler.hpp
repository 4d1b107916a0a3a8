#pragma once
#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"

namespace tl {
template <class T>
class FieldSet;
class Toggle;
}  // namespace tl

/// Shows or hides an object with the toggle on its own object: `wave` is the object the toggle's
/// changes are bound to.
class SpriteDisabler : public tl::Component {
 public:
  tl::Ref<tl::Toggle> waveToggle;
  tl::Ref<tl::Transform> wave;

  static void Describe(tl::FieldSet<SpriteDisabler>& f);
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  /// Shows `t` while the toggle is on, hides it while off.
  void ToggleWave(tl::Transform* t);

 private:
  tl::Subscription toggled;
};
