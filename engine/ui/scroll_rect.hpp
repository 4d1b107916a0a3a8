#pragma once
#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/ui/pointer_events.hpp"
#include "engine/ui/rect_transform.hpp"

namespace tl {

enum class ScrollMovementType {
  Unrestricted,  // the content may leave the viewport
  Elastic,       // it may be pulled past the edges and springs back
  Clamped,       // it stays inside
};

/// Scrolls `content` inside `viewport` (its own rectangle when not set) by dragging, with inertia
/// after release. The normalised position is 0 at the left / bottom end of the content and 1 at the
/// right / top end; `onValueChanged` reports it whenever the content moved.
class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
 public:
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = true;
  ScrollMovementType movementType = ScrollMovementType::Elastic;
  float elasticity = 0.1f;         // s the spring takes to bring the content back
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept after one second
  Event<glm::vec2> onValueChanged;

  glm::vec2 normalizedPosition();
  void SetNormalizedPosition(glm::vec2 value);
  float horizontalNormalizedPosition() { return normalizedPosition().x; }
  float verticalNormalizedPosition() { return normalizedPosition().y; }
  void SetHorizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
  void SetVerticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }

  glm::vec2 velocity() const { return velocity_; }
  void SetVelocity(glm::vec2 v) { velocity_ = v; }
  void StopMovement() { velocity_ = glm::vec2(0.f); }

  void OnInitializePotentialDrag(PointerEventData& data) override;
  void OnBeginDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnEndDrag(PointerEventData& data) override;
  void LateUpdate() override;
  void OnDisable() override;

  static void Describe(FieldSet<ScrollRect>& f);

 private:
  struct Bounds {
    glm::vec2 min{0.f}, max{0.f};
    glm::vec2 size() const { return max - min; }
  };
  RectTransform* viewRect();
  /// The viewport's and the content's boxes in the viewport's space.
  void UpdateBounds();
  /// How far the content must move to be back inside, were it moved by `delta`.
  glm::vec2 CalculateOffset(glm::vec2 delta) const;
  void SetContentAnchoredPosition(glm::vec2 position);
  void SetNormalizedPosition(float value, int axis);
  void ReportIfMoved();

  Bounds viewBounds_, contentBounds_;
  glm::vec2 velocity_{0.f};
  bool dragging_ = false;
  glm::vec2 pointerStart_{0.f};
  glm::vec2 contentStart_{0.f};
  glm::vec2 prevPosition_{0.f};
  glm::vec2 lastReported_{-1.f};
  bool reported_ = false;
};

}  // namespace tl
