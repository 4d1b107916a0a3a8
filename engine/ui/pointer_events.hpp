#pragma once
#include <glm/vec2.hpp>

#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"

namespace tl {

/// What the event system tells pointer handlers. Positions are screen pixels (origin top-left, y
/// down), the convention of `tl::Input`.
struct PointerEventData {
  glm::vec2 position{0.f};
  glm::vec2 delta{0.f};          // px moved since the last frame
  glm::vec2 pressPosition{0.f};  // where the pointer went down
  Ref<GameObject> pointerCurrentRaycast;  // the top-most raycast target under the pointer
  Ref<GameObject> pointerPress;  // the object that took the press (null once a drag took over)
  Ref<GameObject> pointerDrag;   // the object that takes drags of this press
  Ref<GameObject> pointerClick;  // the object that gets the click if the pointer comes up on it
  bool dragging = false;
  bool eligibleForClick = false;
  /// A drag begins once the pointer moved the event system's threshold; a handler may turn this off
  /// in OnInitializePotentialDrag to drag at once (sliders do).
  bool useDragThreshold = true;
};

// The interfaces a component implements to receive pointer events. A press, click or drag goes to
// the nearest object, from the raycast target up through its parents, with a live component that
// implements the interface; enter and exit go to every object of the hovered chain.

class IPointerEnterHandler {
 public:
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& data) = 0;
};

class IPointerExitHandler {
 public:
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& data) = 0;
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& data) = 0;
};

class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& data) = 0;
};

/// Down and up on the same object, with no drag by another object in between.
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& data) = 0;
};

class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};

class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& data) = 0;
};

class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& data) = 0;
};

class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& data) = 0;
};

/// The event system's selection (the focused control) arrived or left.
class ISelectHandler {
 public:
  virtual ~ISelectHandler() = default;
  virtual void OnSelect() = 0;
};

class IDeselectHandler {
 public:
  virtual ~IDeselectHandler() = default;
  virtual void OnDeselect() = 0;
};

}  // namespace tl
