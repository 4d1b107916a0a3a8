#pragma once
#include "engine/core/color.hpp"
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/pointer_events.hpp"

namespace tl {

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };
enum class SelectableTransition { None, ColorTint };

/// The tints of a control's states, cross-faded over `fadeDuration` seconds of unscaled time.
struct ColorBlock {
  Color normalColor = Color::White();
  Color highlightedColor = {0.96f, 0.96f, 0.96f, 1.f};
  Color pressedColor = {0.78f, 0.78f, 0.78f, 1.f};
  Color selectedColor = {0.96f, 0.96f, 0.96f, 1.f};
  Color disabledColor = {0.78f, 0.78f, 0.78f, 0.5f};
  float colorMultiplier = 1;
  float fadeDuration = 0.1f;  // s
  const Color& ForState(SelectionState state) const;
  friend bool operator==(const ColorBlock&, const ColorBlock&) = default;
};

/// Base of the controls: the interactable flag, the pointer and selection state, and the colour
/// tint of `targetGraphic` (the graphic on the same object when not set) for that state. A control
/// is interactable when its flag is on and every canvas group above it allows interaction; a
/// control that is not still catches the pointer (its graphic blocks what is below) but ignores it.
class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
 public:
  SelectableTransition transition = SelectableTransition::ColorTint;
  ColorBlock colors;
  Ref<Graphic> targetGraphic;

  bool interactable() const { return interactable_; }
  void SetInteractable(bool value);
  bool IsInteractable() const;

  SelectionState currentSelectionState() const;
  bool isPointerInside() const { return pointerInside_; }
  bool isPointerDown() const { return pointerDown_; }
  bool hasSelection() const { return hasSelection_; }

  /// Makes this the event system's selection.
  void Select();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  void OnPointerDown(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;
  void OnPointerEnter(PointerEventData& data) override;
  void OnPointerExit(PointerEventData& data) override;
  void OnSelect() override;
  void OnDeselect() override;

 protected:
  template <class T>
  static void DescribeSelectable(FieldSet<T>& f);
  /// Shows the current state's tint (at once, or over the fade duration).
  void RefreshState(bool instant);

 private:
  bool interactable_ = true;
  bool pointerInside_ = false, pointerDown_ = false, hasSelection_ = false;
  SelectionState shown_ = SelectionState::Normal;
  bool shownOnce_ = false;
};

/// JSON of a colour block: an object with any of the block's keys.
bool ReadColorBlock(const json& j, ColorBlock& block, std::string& error);
json WriteColorBlock(const ColorBlock& block);

template <class T>
void Selectable::DescribeSelectable(FieldSet<T>& f) {
  f.Custom(
      "interactable",
      [](T& s, const json& j, std::string&) {
        s.interactable_ = j.get<bool>();
        return true;
      },
      [](const T& s) { return json(s.interactable()); });
  f.Field("transition", static_cast<SelectableTransition T::*>(&Selectable::transition));
  f.Custom(
      "colors", [](T& s, const json& j, std::string& error) { return ReadColorBlock(j, s.colors, error); },
      [](const T& s) { return WriteColorBlock(s.colors); });
  f.Ref("targetGraphic", static_cast<Ref<Graphic> T::*>(&Selectable::targetGraphic));
}

}  // namespace tl
