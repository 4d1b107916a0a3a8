#pragma once
#include <glm/vec2.hpp>

#include "engine/core/event.hpp"
#include "engine/tween/sequence.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/toggle.hpp"
#include "game/screens/custom_ui_selectable.hpp"

/// A custom control over a toolkit toggle: the checkmark slides across and the colours fade between
/// the on and off blocks; turning it on plays the click sound and starts the shared cool-down.
class CustomToggle : public CustomUISelectable {
 public:
  static constexpr float kCheckmarkSeconds = 0.4f;  // s, unscaled
  static constexpr float kImageColorSeconds = 0.6f;  // s, unscaled

  /// The colours of the off state.
  tl::ColorBlock offColor;
  /// Turned on (without notifying) whenever the control is enabled.
  bool onEnableSetOn = false;
  /// The toolkit toggle; the one on the same object when not set.
  tl::Ref<tl::Toggle> toggle;
  tl::Ref<tl::UiImage> toggleCheckmarkImg;
  tl::Ref<tl::RectTransform> toggleCheckmarkRT;
  /// Told the new state after the look changed.
  tl::Event<bool> onValueChanged;
  /// The checkmark's anchored position in the on state, as laid out.
  glm::vec2 checkmarkRTPos{0.f};
  tl::Sequence OnSeq;
  tl::Sequence OffSeq;

  static void Describe(tl::FieldSet<CustomToggle>& f);

  bool isOn() const { return toggle && toggle->isOn(); }
  /// Sets the state, notifying listeners when it changed.
  void SetIsOn(bool value);
  /// Shows the state; unless `onlyHighlight`, also sets it without notifying.
  void SetOnWithoutNotify(bool isOn, bool onlyHighlight);

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void SetInteractable(bool flag) override;
  void OnGlobalCoolDownAction(bool flag) override;
  void ToggleGraphicsWhenSelect(bool isOn) override;
  void ToggleGraphicsWhenHover(bool isOn) override;
  /// The toolkit toggle changed.
  virtual void OnValueChanged(bool isOn);

 protected:
  const tl::Sprite& RestingSprite() const override;

 private:
  void BuildSequences();
  void ShowToggleColor(const tl::Color& color);

  tl::Subscription valueSubscription_;
};
