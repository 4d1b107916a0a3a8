#pragma once
#include "engine/core/event.hpp"
#include "engine/ui/selectable.hpp"

namespace tl {

class ToggleGroup;

/// An on/off control: a click flips it (a toggle group may refuse to switch its last toggle off).
/// `graphic` (the check mark) shows while it is on.
class Toggle : public Selectable, public IPointerClickHandler {
 public:
  Ref<Graphic> graphic;
  Event<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  /// Sets the state and raises `onValueChanged` when it changed.
  void SetIsOn(bool value) { Set(value, true); }
  void SetIsOnWithoutNotify(bool value) { Set(value, false); }

  ToggleGroup* group() const { return group_.Get(); }
  /// Joins `group` (null: none), leaving the old one.
  void SetGroup(ToggleGroup* group);

  void OnPointerClick(PointerEventData& data) override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

  static void Describe(FieldSet<Toggle>& f);

 private:
  friend class ToggleGroup;
  void Set(bool value, bool notify);
  void ShowGraphic();

  bool isOn_ = true;
  Ref<ToggleGroup> group_;
  Ref<ToggleGroup> registeredIn_;
};

}  // namespace tl
