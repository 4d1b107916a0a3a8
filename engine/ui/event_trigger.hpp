/*
 * Forwards each pointer callback to a public event of the same kind, passing the data by
 * reference. A listener therefore works on the event system's own gesture state: clearing
 * eligibleForClick in onPointerDown, for example, stops the click.
 */
#pragma once
#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/ui/pointer_events.hpp"

namespace tl {

/// Raises an event for each pointer event its object receives, so code can listen to an object's
/// pointer without a component of its own.
class EventTrigger : public Component,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
 public:
  // Having a handler for every one of these makes this object the nearest match when the event
  // system searches upwards, so presses, clicks and drags that start on it or on a plain child no
  // longer reach an ancestor, even with no listeners.
  Event<PointerEventData&> onPointerEnter, onPointerExit, onPointerDown, onPointerUp, onPointerClick;
  Event<PointerEventData&> onBeginDrag, onDrag, onEndDrag;

  void OnPointerEnter(PointerEventData& d) override { onPointerEnter.Raise(d); }
  void OnPointerExit(PointerEventData& d) override { onPointerExit.Raise(d); }
  void OnPointerDown(PointerEventData& d) override { onPointerDown.Raise(d); }
  void OnPointerUp(PointerEventData& d) override { onPointerUp.Raise(d); }
  void OnPointerClick(PointerEventData& d) override { onPointerClick.Raise(d); }
  void OnBeginDrag(PointerEventData& d) override { onBeginDrag.Raise(d); }
  void OnDrag(PointerEventData& d) override { onDrag.Raise(d); }
  void OnEndDrag(PointerEventData& d) override { onEndDrag.Raise(d); }
};

}  // namespace tl
