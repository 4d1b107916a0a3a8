#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/transform.hpp"
#include "engine/prefab/component_registry.hpp"

namespace tl {

/// A rectangle in a RectTransform's own space (y up): the corner with the smallest coordinates and
/// the size, in canvas units.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  glm::vec2 min() const { return {x, y}; }
  glm::vec2 max() const { return {x + width, y + height}; }
  glm::vec2 size() const { return {width, height}; }
  glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  bool Contains(glm::vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

/// The transform of a UI object: a rectangle placed against its parent's rectangle by two anchors
/// (fractions of the parent's size), a pivot (a fraction of its own size), an anchored position (the
/// pivot's offset from the anchors' reference point) and a size delta (how much bigger than the
/// anchors' span it is). Units are canvas units; y is up. The local position follows these values:
/// moving the object by its position (a tween, `SetPosition`) moves its anchored position with it.
/// A RectTransform under a plain Transform (a canvas root) has no parent rectangle: its rectangle is
/// its size delta around the pivot.
class RectTransform : public Transform {
 public:
  enum class Axis { Horizontal = 0, Vertical = 1 };

  glm::vec2 anchorMin() const { return anchorMin_; }
  glm::vec2 anchorMax() const { return anchorMax_; }
  glm::vec2 pivot() const { return pivot_; }
  glm::vec2 anchoredPosition() const;
  glm::vec2 sizeDelta() const;
  /// Lower-left corner relative to the lower-left anchor.
  glm::vec2 offsetMin() const;
  /// Upper-right corner relative to the upper-right anchor.
  glm::vec2 offsetMax() const;

  void SetAnchorMin(glm::vec2 v);
  void SetAnchorMax(glm::vec2 v);
  void SetAnchors(glm::vec2 min, glm::vec2 max);
  void SetPivot(glm::vec2 v);
  void SetAnchoredPosition(glm::vec2 v);
  void SetSizeDelta(glm::vec2 v);
  void SetOffsetMin(glm::vec2 v);
  void SetOffsetMax(glm::vec2 v);
  /// Makes the rectangle `size` long along `axis` with the anchors as they are.
  void SetSizeWithCurrentAnchors(Axis axis, float size);

  /// The rectangle in this object's space, relative to its pivot.
  Rect rect() const;
  /// The parent's rectangle, or nothing when the parent is not a RectTransform.
  std::optional<Rect> parentRect() const;
  /// World positions of the corners: bottom-left, top-left, top-right, bottom-right.
  std::array<glm::vec3, 4> GetWorldCorners();
  /// Local positions of the corners, in the same order.
  std::array<glm::vec3, 4> GetLocalCorners() const;

  /// Brings the local position in line with the anchored values and the parent's rectangle, for
  /// this object and every RectTransform below it. The UI calls it each frame before layout and
  /// drawing; setters call it themselves.
  void SyncTree();
  /// Syncs the chain of RectTransforms from the root down to this one (exact world placement now).
  void SyncChain();

  /// Grows whenever any rectangle's anchors, pivot or size change. Main thread only.
  static std::uint64_t shapeVersion() { return rectVersion_; }

  void CopyPlacementFrom(const Transform& other) override;
  RectTransform* AsRectTransform() override { return this; }
  const RectTransform* AsRectTransform() const override { return this; }

  static void Describe(FieldSet<RectTransform>& f);

 private:
  /// Takes in moves made through the plain transform and offsets read from a document.
  void Settle() const;
  void SyncSelf();
  /// Every rectangle may differ from what was kept: one of them changed its anchors, pivot or size.
  static void NoteRectChanged() { ++rectVersion_; }
  /// Sets a stored value that the rectangles depend on, telling them when it changes.
  static void SetShape(glm::vec2& field, glm::vec2 value);

  glm::vec2 anchorMin_{0.5f, 0.5f};
  glm::vec2 anchorMax_{0.5f, 0.5f};
  glm::vec2 pivot_{0.5f, 0.5f};
  mutable glm::vec2 anchoredPosition_{0.f};
  mutable glm::vec2 sizeDelta_{100.f, 100.f};
  mutable glm::vec2 lastSynced_{0.f};  // the local x, y this object last wrote
  mutable std::optional<glm::vec2> pendingOffsetMin_, pendingOffsetMax_;

  // `rect()` as last worked out, good while neither any rectangle's shape nor the hierarchy has
  // changed since: layout and drawing ask for each rectangle many times a frame, and each answer
  // otherwise walks up to the root.
  static inline std::uint64_t rectVersion_ = 1;
  mutable Rect keptRect_;
  mutable std::uint64_t keptRectVersion_ = 0, keptHierarchyVersion_ = 0;
};

}  // namespace tl
