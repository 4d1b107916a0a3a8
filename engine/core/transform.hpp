#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.hpp"

namespace tl {

class RectTransform;

/// Position, rotation and scale of a game object, local to its parent, with the ordered children.
/// Every object has exactly one; UI objects have the `RectTransform` subclass.
class Transform : public Component {
 public:
  Transform() = default;

  // Local placement.
  const glm::vec3& localPosition() const { return localPosition_; }
  void SetLocalPosition(const glm::vec3& p) { localPosition_ = p; }
  const glm::quat& localRotation() const { return localRotation_; }
  void SetLocalRotation(const glm::quat& q) { localRotation_ = glm::normalize(q); }
  /// Euler angles in degrees (applied Z, then X, then Y).
  glm::vec3 localEulerAngles() const;
  void SetLocalEulerAngles(const glm::vec3& degrees);
  const glm::vec3& localScale() const { return localScale_; }
  void SetLocalScale(const glm::vec3& s) { localScale_ = s; }

  // World placement.
  glm::vec3 position() const;
  void SetPosition(const glm::vec3& p);
  glm::quat rotation() const;
  void SetRotation(const glm::quat& q);
  glm::vec3 eulerAngles() const;
  void SetEulerAngles(const glm::vec3& degrees);
  glm::vec3 lossyScale() const;

  glm::mat4 localMatrix() const;
  glm::mat4 localToWorldMatrix() const;
  glm::mat4 worldToLocalMatrix() const;
  glm::vec3 TransformPoint(const glm::vec3& p) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
  glm::vec3 TransformDirection(const glm::vec3& d) const;
  glm::vec3 right() const { return TransformDirection({1, 0, 0}); }
  glm::vec3 up() const { return TransformDirection({0, 1, 0}); }
  glm::vec3 forward() const { return TransformDirection({0, 0, 1}); }

  void Translate(const glm::vec3& delta, bool worldSpace = false);
  void Rotate(const glm::vec3& eulerDegrees);

  // Hierarchy.
  Transform* parent() const { return parent_; }
  /// Re-parents; with `worldPositionStays` the world placement is kept, else the local one. A
  /// parent in another scene moves the object (and its children) to that scene; null makes it a root.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root();
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  /// A path of child names ("Panel/Title"), each step among direct children; "" is this transform.
  Transform* Find(std::string_view path) const;
  /// The first descendant with this name, depth first, children in order.
  Transform* FindDeep(std::string_view name) const;
  bool IsChildOf(const Transform* other) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  /// The path of names from `ancestor` (exclusive) to this transform, "" for the ancestor itself.
  std::string PathFrom(const Transform* ancestor) const;

  /// Copies the local placement of another transform (used when a transform is replaced).
  virtual void CopyPlacementFrom(const Transform& other);

  /// This transform as a UI rectangle, or null for a plain one: the UI asks this of every object
  /// it lays out and draws each frame, where a `dynamic_cast` cost more than the layout itself.
  virtual RectTransform* AsRectTransform() { return nullptr; }
  virtual const RectTransform* AsRectTransform() const { return nullptr; }

  /// Grows whenever some transform gets another parent (or none): what is worked out from an
  /// object's ancestors can be kept while this stays the same. Main thread only.
  static std::uint64_t hierarchyVersion() { return hierarchyVersion_; }

 private:
  friend class GameObject;
  friend class Scene;
  void DetachFromParent();
  static void NoteHierarchyChanged() { ++hierarchyVersion_; }

  static inline std::uint64_t hierarchyVersion_ = 1;

  glm::vec3 localPosition_{0.f};
  glm::quat localRotation_{1.f, 0.f, 0.f, 0.f};
  glm::vec3 localScale_{1.f};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

}  // namespace tl
