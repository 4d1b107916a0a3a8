#pragma once
#include "engine/core/event.hpp"
#include "engine/ui/button.hpp"
#include "game/screens/custom_ui_selectable.hpp"

/// A custom control over a toolkit button: its `onClick` fires at most once per shared cool-down,
/// shows the pressed (or selected) look and plays the click sound.
class CustomButtonNormal : public CustomUISelectable {
 public:
  /// A click leaves the control selected instead of showing the pressed look.
  bool isButtonSelectable = false;
  /// The toolkit button; the one on the same object when not set.
  tl::Ref<tl::Button> button;
  /// What screens listen to.
  tl::Event<> onClick;

  static void Describe(tl::FieldSet<CustomButtonNormal>& f) { DescribeButton(f); }

  void Awake() override;
  void OnEnable() override;
  void SetInteractable(bool flag) override;
  void OnGlobalCoolDownAction(bool flag) override;
  /// The toolkit button's click.
  virtual void OnButtonClick();

 protected:
  template <class T>
  static void DescribeButton(tl::FieldSet<T>& f) {
    DescribeSelectable(f);
    f.Field("isButtonSelectable", static_cast<bool T::*>(&CustomButtonNormal::isButtonSelectable))
        .Ref("button", static_cast<tl::Ref<tl::Button> T::*>(&CustomButtonNormal::button));
  }

 private:
  tl::Subscription clickSubscription_;
};
