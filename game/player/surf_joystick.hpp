#pragma once
#include "engine/core/component.hpp"
#include "engine/ui/pointer_events.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// The on-screen control of a run: held, it reads 1 (climb); dragged down from where it was pressed
/// it reads less, down to −1 two `travel`s below; let go it reads 0. The reading goes to the input's
/// joystick, where the surfer takes it.
class SurfJoystick : public tl::Component,
                     public tl::IPointerDownHandler,
                     public tl::IPointerUpHandler,
                     public tl::IInitializePotentialDragHandler,
                     public tl::IDragHandler {
 public:
  float travel = 80.f;  ///< px of drag per unit of the reading

  static void Describe(tl::FieldSet<SurfJoystick>& f);
  float Vertical() const { return vertical_; }
  bool held() const { return held_; }

  void OnPointerDown(tl::PointerEventData& data) override;
  void OnPointerUp(tl::PointerEventData& data) override;
  void OnInitializePotentialDrag(tl::PointerEventData& data) override;
  void OnDrag(tl::PointerEventData& data) override;
  void Start() override;
  void OnDisable() override;

 private:
  void Set(float value);
  float vertical_ = 0.f;
  float pressY_ = 0.f;
  bool held_ = false;
};
