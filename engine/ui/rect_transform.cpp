/*
 * Works out a UI rectangle from its anchors, pivot, anchored position and size delta, and keeps
 * the transform's local position in step with it. Settle takes in moves made through the plain
 * transform, seen as a difference from lastSynced_, and any pending offsets. Public setters settle
 * first, change the stored values, then write the local position through SyncSelf or SyncTree.
 * Computed rectangles are kept under a version counter that all RectTransforms share.
 */
#include "engine/ui/rect_transform.hpp"

#include <glm/mat4x4.hpp>

namespace tl {

TL_REGISTER_COMPONENT(RectTransform);

namespace {
// Gives the pivot's resting point in the parent's own space. With a parent spanning x -100 to 100
// and anchors 0.25 and 0.75, the anchor points are -50 and 50, so a pivot of 0.5 lands on 0.
glm::vec2 AnchorReference(const Rect& parent, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot) {
  const glm::vec2 lo = parent.min() + anchorMin * parent.size();
  const glm::vec2 hi = parent.min() + anchorMax * parent.size();
  return lo + (hi - lo) * pivot;
}
}  // namespace

void RectTransform::Describe(FieldSet<RectTransform>& f) {
  // Documents set the stored values directly; offsets wait for the pivot and size, whatever the
  // order of the keys, and are applied when the rectangle is first used.
  auto vec2Field = [&f](const char* name, glm::vec2 RectTransform::*member, bool resetsMove) {
    f.Custom(
        name,
        [member, resetsMove](RectTransform& t, const json& j, std::string&) {
          SetShape(t.*member, j.get<glm::vec2>());
          // Marks the current local position as seen; otherwise the next Settle would add an older
          // move to the value just read.
          if (resetsMove) t.lastSynced_ = glm::vec2(t.localPosition());
          return true;
        },
        [member](const RectTransform& t) {
          t.Settle();
          return json(t.*member);
        });
  };
  vec2Field("anchorMin", &RectTransform::anchorMin_, false);
  vec2Field("anchorMax", &RectTransform::anchorMax_, false);
  vec2Field("pivot", &RectTransform::pivot_, false);
  vec2Field("anchoredPosition", &RectTransform::anchoredPosition_, true);
  vec2Field("sizeDelta", &RectTransform::sizeDelta_, false);
  f.Custom(
      "offsetMin",
      [](RectTransform& t, const json& j, std::string&) {
        t.pendingOffsetMin_ = j.get<glm::vec2>();
        NoteRectChanged();
        return true;
      },
      [](const RectTransform& t) { return json(t.offsetMin()); });
  f.Custom(
      "offsetMax",
      [](RectTransform& t, const json& j, std::string&) {
        t.pendingOffsetMax_ = j.get<glm::vec2>();
        NoteRectChanged();
        return true;
      },
      [](const RectTransform& t) { return json(t.offsetMax()); });
}

void RectTransform::SetShape(glm::vec2& field, glm::vec2 value) {
  if (field == value) return;
  field = value;
  NoteRectChanged();
}

// Moves come before offsets because the offset sums start from an up-to-date anchoredPosition_.
// Const getters call this, hence the mutable fields.
void RectTransform::Settle() const {
  const glm::vec2 local(localPosition());
  if (local != lastSynced_) {
    anchoredPosition_ += local - lastSynced_;
    lastSynced_ = local;
  }
  if (pendingOffsetMin_) {
    // Moves the lower-left corner and leaves the upper-right one in place. With position 0, size
    // 100 and pivot 0.5, the corner is at -50; asking for -30 gives offset 20, size 80 and
    // position 10, so the corners end at -30 and 50.
    const glm::vec2 offset = *pendingOffsetMin_ - (anchoredPosition_ - sizeDelta_ * pivot_);
    sizeDelta_ -= offset;
    anchoredPosition_ += offset * (glm::vec2(1.f) - pivot_);
    pendingOffsetMin_.reset();
    NoteRectChanged();
  }
  if (pendingOffsetMax_) {
    const glm::vec2 offset = *pendingOffsetMax_ - (anchoredPosition_ + sizeDelta_ * (glm::vec2(1.f) - pivot_));
    sizeDelta_ += offset;
    anchoredPosition_ += offset * pivot_;
    pendingOffsetMax_.reset();
    NoteRectChanged();
  }
}

glm::vec2 RectTransform::anchoredPosition() const {
  Settle();
  return anchoredPosition_;
}

glm::vec2 RectTransform::sizeDelta() const {
  Settle();
  return sizeDelta_;
}

glm::vec2 RectTransform::offsetMin() const {
  Settle();
  return anchoredPosition_ - sizeDelta_ * pivot_;
}

glm::vec2 RectTransform::offsetMax() const {
  Settle();
  return anchoredPosition_ + sizeDelta_ * (glm::vec2(1.f) - pivot_);
}

void RectTransform::SetAnchorMin(glm::vec2 v) {
  Settle();
  SetShape(anchorMin_, v);
  SyncTree();
}

void RectTransform::SetAnchorMax(glm::vec2 v) {
  Settle();
  SetShape(anchorMax_, v);
  SyncTree();
}

void RectTransform::SetAnchors(glm::vec2 min, glm::vec2 max) {
  Settle();
  SetShape(anchorMin_, min);
  SetShape(anchorMax_, max);
  SyncTree();
}

void RectTransform::SetPivot(glm::vec2 v) {
  Settle();
  SetShape(pivot_, v);
  SyncTree();
}

void RectTransform::SetAnchoredPosition(glm::vec2 v) {
  // Needed although the value is replaced: the Settle inside SyncSelf would otherwise add an
  // unseen move, or apply a pending offset, on top of `v`.
  Settle();
  anchoredPosition_ = v;
  // Children depend on this rectangle's size and pivot, not on its position, so the tree below
  // needs no sync.
  SyncSelf();
}

void RectTransform::SetSizeDelta(glm::vec2 v) {
  Settle();
  SetShape(sizeDelta_, v);
  SyncTree();
}

void RectTransform::SetOffsetMin(glm::vec2 v) {
  Settle();
  pendingOffsetMin_ = v;
  NoteRectChanged();
  SyncTree();
}

void RectTransform::SetOffsetMax(glm::vec2 v) {
  Settle();
  pendingOffsetMax_ = v;
  NoteRectChanged();
  SyncTree();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  Settle();
  const int i = static_cast<int>(axis);
  const float parentSize = parentRect() ? parentRect()->size()[i] : 0.f;
  glm::vec2 sized = sizeDelta_;
  // A 400-wide parent with anchors 0 and 1 and a wanted size of 300 stores -100; without a parent
  // rectangle the size is stored as it is.
  sized[i] = size - parentSize * (anchorMax_[i] - anchorMin_[i]);
  SetShape(sizeDelta_, sized);
  SyncTree();
}

std::optional<Rect> RectTransform::parentRect() const {
  const Transform* p = parent();
  if (const RectTransform* rt = p ? p->AsRectTransform() : nullptr) return rt->rect();
  return std::nullopt;
}

Rect RectTransform::rect() const {
  Settle();
  // An ancestor's shape can change this result, so the check uses the shared counter. Position
  // plays no part, as the rectangle is relative to the pivot.
  if (keptRectVersion_ == rectVersion_ && keptHierarchyVersion_ == hierarchyVersion()) return keptRect_;
  glm::vec2 size = sizeDelta_;
  // Anchors 0 and 1 under an 800-wide parent with a size delta of -20 give 780 and, with pivot
  // 0.5, an origin of -390.
  if (auto pr = parentRect()) size += (anchorMax_ - anchorMin_) * pr->size();
  const glm::vec2 origin = -pivot_ * size;
  keptRect_ = {origin.x, origin.y, size.x, size.y};
  // Asking the parent may have settled its pending offsets, which changes the version: this
  // answer already takes them in.
  keptRectVersion_ = rectVersion_;
  keptHierarchyVersion_ = hierarchyVersion();
  return keptRect_;
}

std::array<glm::vec3, 4> RectTransform::GetLocalCorners() const {
  const Rect r = rect();
  return {glm::vec3(r.xMin(), r.yMin(), 0.f), glm::vec3(r.xMin(), r.yMax(), 0.f), glm::vec3(r.xMax(), r.yMax(), 0.f),
          glm::vec3(r.xMax(), r.yMin(), 0.f)};
}

std::array<glm::vec3, 4> RectTransform::GetWorldCorners() {
  SyncChain();
  std::array<glm::vec3, 4> corners = GetLocalCorners();
  const glm::mat4 m = localToWorldMatrix();
  for (glm::vec3& c : corners) c = glm::vec3(m * glm::vec4(c, 1.f));
  return corners;
}

void RectTransform::SyncSelf() {
  Settle();
  glm::vec2 local = anchoredPosition_;
  if (auto pr = parentRect()) local += AnchorReference(*pr, anchorMin_, anchorMax_, pivot_);
  const glm::vec3 current = localPosition();
  if (glm::vec2(current) != local) SetLocalPosition({local.x, local.y, current.z});
  // Keeps the next Settle from taking this write for an outside move.
  lastSynced_ = local;
}

void RectTransform::SyncTree() {
  SyncSelf();
  for (Transform* child : children()) {
    if (RectTransform* rt = child->AsRectTransform()) rt->SyncTree();
  }
}

void RectTransform::SyncChain() {
  if (RectTransform* p = parent() ? parent()->AsRectTransform() : nullptr) p->SyncChain();
  SyncSelf();
}

void RectTransform::CopyPlacementFrom(const Transform& other) {
  Transform::CopyPlacementFrom(other);
  if (const RectTransform* rt = other.AsRectTransform()) {
    NoteRectChanged();
    anchorMin_ = rt->anchorMin_;
    anchorMax_ = rt->anchorMax_;
    pivot_ = rt->pivot_;
    anchoredPosition_ = rt->anchoredPosition();
    sizeDelta_ = rt->sizeDelta();
    // The base call has run by now, so whatever local position it left must not count as a move on
    // top of the copied anchored position.
    lastSynced_ = glm::vec2(localPosition());
  }
}

}  // namespace tl
