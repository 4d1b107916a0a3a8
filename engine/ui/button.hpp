#pragma once
#include "engine/core/event.hpp"
#include "engine/ui/selectable.hpp"

namespace tl {

/// A control that raises `onClick` when clicked while interactable.
class Button : public Selectable, public IPointerClickHandler {
 public:
  Event<> onClick;

  void OnPointerClick(PointerEventData& data) override;

  static void Describe(FieldSet<Button>& f);
};

}  // namespace tl
