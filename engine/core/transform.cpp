/*
 * Computes placement and maintains the tree of parents and children. Only local position, rotation
 * and scale are stored; world values are worked out on demand by walking up parent_, and world
 * setters convert back into the parent's space. The parent_ link and the parent's children_ list
 * must change together, and such changes raise a shared version number that tells caches to
 * refresh. SetParent also hands the object to the new parent's scene when the two differ.
 */
#include "engine/core/transform.hpp"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/scene.hpp"

namespace tl {

namespace {
glm::quat FromEulerDegrees(const glm::vec3& deg) {
  glm::vec3 r = glm::radians(deg);
  // Z first, then X, then Y, as the scene tools expect.
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 ToEulerDegrees(const glm::quat& q) {
  // Inverse of FromEulerDegrees (Y * X * Z order).
  glm::mat3 m = glm::mat3_cast(q);
  // In this order m[2][1] is -sin(x). Rounding can push it slightly past 1, where asin would give
  // NaN, hence the clamp.
  float x = std::asin(std::clamp(-m[2][1], -1.f, 1.f));
  float y, z;
  if (std::abs(m[2][1]) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Within about 0.8 degrees of x = ±90, y and z turn about the same axis and cannot be told
    // apart, so y takes the whole turn. Angles (90, 30, 10) come back as (90, 20, 0): the same
    // rotation, but not the same numbers.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
  for (int i = 0; i < 3; ++i) {
    // Brings each angle into 0 to 360: -90 becomes 270.
    if (deg[i] < 0) deg[i] += 360.f;
    // A tiny negative angle plus 360 rounds to exactly 360 in float; this turns it into 0.
    if (deg[i] >= 360.f) deg[i] -= 360.f;
  }
  return deg;
}
}  // namespace

glm::vec3 Transform::localEulerAngles() const { return ToEulerDegrees(localRotation_); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) { localRotation_ = FromEulerDegrees(degrees); }

// Scale acts first, then rotation, then translation.
glm::mat4 Transform::localMatrix() const {
  glm::mat4 m = glm::translate(glm::mat4(1.f), localPosition_);
  m *= glm::mat4_cast(localRotation_);
  return glm::scale(m, localScale_);
}

glm::mat4 Transform::localToWorldMatrix() const {
  glm::mat4 m = localMatrix();
  for (const Transform* p = parent_; p; p = p->parent_) m = p->localMatrix() * m;
  return m;
}

// Needs a non-zero scale on each axis up the chain, as a zero makes the matrix singular.
glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

glm::vec3 Transform::position() const {
  if (!parent_) return localPosition_;
  // Uses the parent's matrix, since an object's own rotation and scale do not move its origin.
  return glm::vec3(parent_->localToWorldMatrix() * glm::vec4(localPosition_, 1.f));
}

void Transform::SetPosition(const glm::vec3& p) {
  localPosition_ = parent_ ? glm::vec3(parent_->worldToLocalMatrix() * glm::vec4(p, 1.f)) : p;
}

glm::quat Transform::rotation() const {
  glm::quat q = localRotation_;
  for (const Transform* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
  return q;
}

void Transform::SetRotation(const glm::quat& q) {
  // Takes the parent's world rotation off the left, undoing the product built in rotation().
  // Normalizing keeps rounding errors from building up.
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

glm::vec3 Transform::eulerAngles() const { return ToEulerDegrees(rotation()); }
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(FromEulerDegrees(degrees)); }

// Multiplies the scales axis by axis and ignores rotations, so it is only approximate for a
// rotated child under a parent with uneven scale.
glm::vec3 Transform::lossyScale() const {
  glm::vec3 s = localScale_;
  for (const Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
  return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
  return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1.f));
}
glm::vec3 Transform::TransformDirection(const glm::vec3& d) const { return rotation() * d; }

void Transform::Translate(const glm::vec3& delta, bool worldSpace) {
  if (worldSpace) {
    SetPosition(position() + delta);
  } else {
    // The delta follows the object's own axes but is measured in the parent's units; localScale_
    // does not stretch it.
    localPosition_ += localRotation_ * delta;
  }
}

void Transform::Rotate(const glm::vec3& eulerDegrees) {
  // Multiplying on the right turns about the object's own axes rather than the parent's.
  localRotation_ = glm::normalize(localRotation_ * FromEulerDegrees(eulerDegrees));
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view step = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Empty steps are skipped, so "Panel//Title" equals "Panel/Title".
    if (step.empty() || step == ".") continue;
    const Transform* next = nullptr;
    for (Transform* c : t->children_) {
      // Takes the first child with this name and does not go back: if two are called Panel and
      // only the second holds Title, the search for "Panel/Title" fails.
      if (c->gameObject()->name() == step) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    t = next;
  }
  return const_cast<Transform*>(t);
}

Transform* Transform::FindDeep(std::string_view name) const {
  for (Transform* c : children_) {
    if (c->gameObject()->name() == name) return c;
    if (Transform* found = c->FindDeep(name)) return found;
  }
  return nullptr;
}

// A transform counts as a child of itself; SetParent relies on this to refuse an object as its own
// parent.
bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == other) return true;
  }
  return false;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) {
    // Roots have no sibling list, so their order among the scene's objects is used.
    auto roots = gameObject()->scene()->GetRootGameObjects();
    for (std::size_t i = 0; i < roots.size(); ++i) {
      if (roots[i] == gameObject()) return static_cast<int>(i);
    }
    return 0;
  }
  auto& sib = parent_->children_;
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::find(sib.begin(), sib.end(), this));
  // Clamped after the removal, when the list is one shorter. With three children, index 3 becomes
  // 2 and puts this one last.
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, this);
  NoteHierarchyChanged();  // what is worked out from the order of children, too
}

void Transform::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

std::string Transform::PathFrom(const Transform* ancestor) const {
  std::vector<const Transform*> chain;
  // If ancestor is null or not above this transform, the path starts at the root's own name.
  for (const Transform* t = this; t && t != ancestor; t = t->parent_) chain.push_back(t);
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += (*it)->gameObject()->name();
  }
  return path;
}

void Transform::CopyPlacementFrom(const Transform& other) {
  localPosition_ = other.localPosition_;
  localRotation_ = other.localRotation_;
  localScale_ = other.localScale_;
}

// Does not refresh the game object's hierarchy state; SetParent does that once the new links are
// in place.
void Transform::DetachFromParent() {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  parent_ = nullptr;
  NoteHierarchyChanged();
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  // Asking for the current parent changes nothing, not even the sibling order.
  if (newParent == parent_) return;
  if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle
  // Read while the old parent chain is still linked; after the detach these values would be lost.
  glm::vec3 worldPos = position();
  glm::quat worldRot = rotation();
  glm::vec3 worldScale = lossyScale();
  DetachFromParent();
  if (newParent) {
    Scene* from = gameObject()->scene();
    Scene* to = newParent->gameObject()->scene();
    // Done between detaching and linking, so ownership has moved before the object joins a parent
    // in the other scene.
    if (from != to) from->MoveHierarchyTo(gameObject(), *to);
    parent_ = newParent;
    newParent->children_.push_back(this);
    NoteHierarchyChanged();
  }
  if (worldPositionStays) {
    // The setters convert through parent_, so they must run after the new parent is set.
    SetPosition(worldPos);
    SetRotation(worldRot);
    glm::vec3 parentScale = parent_ ? parent_->lossyScale() : glm::vec3(1.f);
    // A world scale of 2 under a parent scale of 4 is stored as 0.5. A zero parent axis gives 0
    // instead of a division by zero.
    for (int i = 0; i < 3; ++i) localScale_[i] = parentScale[i] != 0 ? worldScale[i] / parentScale[i] : 0.f;
  }
  gameObject()->RefreshHierarchy();
}

}  // namespace tl
