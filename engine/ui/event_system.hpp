#pragma once
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/pointer_events.hpp"

namespace tl {

class Input;

/// Turns `tl::Input`'s pointer into UI events, at the start of each frame (so Update sees what was
/// clicked): it lays out the canvases, finds the top-most raycast target under the pointer (the last
/// drawn: higher canvas sorting order, later siblings, children over parents; inactive objects,
/// disabled graphics and canvas groups that do not block raycasts are skipped), and sends enter and
/// exit as the pointer moves, down, up and click, and drags. It also holds the selection, the control
/// with focus. An engine module, created by the first canvas; needs the `Input` service to send
/// pointer events.
class EventSystem : public System {
 public:
  static constexpr int kOrder = -100;         // before the other systems' BeginFrame
  static constexpr float kDragThreshold = 10;  // px the pointer moves before a drag begins

  /// The current engine's event system, or null when no canvas was created.
  static EventSystem* current();

  int order() const override { return kOrder; }
  void BeginFrame() override;

  /// The top-most raycast target under `screen` (px, y down) over every root canvas, or null.
  GameObject* RaycastTop(glm::vec2 screen) const;
  /// Whether the pointer was over a raycast target in the last processed frame.
  bool IsPointerOverGameObject() const { return data_.pointerCurrentRaycast.Get() != nullptr; }

  GameObject* currentSelectedGameObject() const { return selected_.Get(); }
  /// Moves the selection, telling the old one OnDeselect and the new one OnSelect.
  void SetSelectedGameObject(GameObject* object);

  const PointerEventData& pointer() const { return data_; }

  /// Runs one frame of pointer processing against `input` (BeginFrame does it with the service).
  void Process(const Input& input);

 private:
  void Hover(GameObject* target);
  void Press(GameObject* target);
  void Drag();
  void Release(GameObject* target);

  PointerEventData data_;
  std::vector<Ref<GameObject>> hovered_;  // the hovered object and its ancestors, innermost first
  Ref<GameObject> selected_;
  glm::vec2 lastPosition_{0.f};
  bool hasLastPosition_ = false;
  bool pressed_ = false;
  bool selecting_ = false;
};

}  // namespace tl
