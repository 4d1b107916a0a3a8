#pragma once
#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"

namespace tl {
class Toggle;
template <class T>
class FieldSet;
}  // namespace tl

/// A stunt's toggle of the test panel: it names its stunt and listens to its toggle, which picks
/// nothing.
class CustomStuntToggle : public tl::Component {
 public:
  int stuntID = 0;

  static void Describe(tl::FieldSet<CustomStuntToggle>& f);
  void Awake() override;
  void OnValueChanged(bool on) {}

 private:
  tl::Ref<tl::Toggle> toggle_;
  tl::Subscription subscription_;
};
