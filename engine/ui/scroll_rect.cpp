/*
 * Scrolls content by changing its anchored position. UpdateBounds measures view and content in the
 * view's space, CalculateOffset tells how far the content is from a permitted place, and drag,
 * spring and inertia all correct themselves with that. Drag events move the content directly,
 * while LateUpdate samples the drag's velocity, runs the motion after release and reports changes.
 * The kept bounds must match the content's current position, so they are refreshed before use and
 * after each move.
 */
#include "engine/ui/scroll_rect.hpp"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "engine/core/clock.hpp"
#include "engine/ui/rect_transform_utility.hpp"

namespace tl {

TL_REGISTER_COMPONENT(ScrollRect);

void ScrollRect::Describe(FieldSet<ScrollRect>& f) {
  f.Ref("content", &ScrollRect::content)
      .Ref("viewport", &ScrollRect::viewport)
      .Field("horizontal", &ScrollRect::horizontal)
      .Field("vertical", &ScrollRect::vertical)
      .Field("movementType", &ScrollRect::movementType)
      .Field("elasticity", &ScrollRect::elasticity)
      .Field("inertia", &ScrollRect::inertia)
      .Field("decelerationRate", &ScrollRect::decelerationRate);
}

namespace {
/// A critically damped spring towards `target`; `velocity` carries over between calls.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  // The floor keeps the division below finite when the elasticity is zero.
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.f / smoothTime;
  const float x = omega * dt;
  const float decay = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  // The two tests agree when the output has reached or passed the target from either side; the
  // velocity then becomes zero, so the spring does not swing back.
  if ((target - current > 0.f) == (output > target)) {  // overshot: stop at the target
    output = target;
    velocity = dt > 0 ? (output - target) / dt : 0.f;
  }
  return output;
}

/// How far content pulled `overStretching` past an edge actually moves: less the further it goes.
float RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0) return 0;
  // The result approaches the view's size without reaching it: in a view of 100, a pull of 100
  // moves about 35 and a pull of 1000 about 85.
  return (1.f - 1.f / (std::abs(overStretching) * 0.55f / viewSize + 1.f)) * viewSize *
         (overStretching < 0 ? -1.f : 1.f);
}
}  // namespace

RectTransform* ScrollRect::viewRect() {
  if (RectTransform* v = viewport.Get()) return v;
  return dynamic_cast<RectTransform*>(transform());
}

void ScrollRect::UpdateBounds() {
  RectTransform* view = viewRect();
  RectTransform* c = content.Get();
  if (!view || !c) return;
  const Rect vr = view->rect();
  viewBounds_ = {vr.min(), vr.max()};
  view->SyncChain();
  glm::vec2 lo(INFINITY), hi(-INFINITY);
  for (const glm::vec3& corner : c->GetWorldCorners()) {
    // Measuring in the view's space lets content and view be compared directly even when the
    // content sits under other scaled or rotated parents.
    const glm::vec2 p(view->InverseTransformPoint(corner));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  // Content smaller than the view counts as the view's size, placed by the content's pivot.
  const glm::vec2 excess = viewBounds_.size() - (hi - lo);
  for (int a = 0; a < 2; ++a) {
    if (excess[a] > 0) {
      // With a view of 100, content of 60 and a pivot of 1, the low edge drops by 40 and the high
      // edge stays, so short content rests against the top.
      lo[a] -= excess[a] * c->pivot()[a];
      hi[a] += excess[a] * (1.f - c->pivot()[a]);
    }
  }
  contentBounds_ = {lo, hi};
}

glm::vec2 ScrollRect::CalculateOffset(glm::vec2 delta) const {
  glm::vec2 offset(0.f);
  if (movementType == ScrollMovementType::Unrestricted) return offset;
  glm::vec2 lo = contentBounds_.min, hi = contentBounds_.max;
  if (horizontal) {
    lo.x += delta.x;
    hi.x += delta.x;
    // The left edge is tested first: content at 20 to 220 in a view of 0 to 100 gives -20, and
    // content at -150 to 50 gives 50. The vertical case tests the top first.
    if (lo.x > viewBounds_.min.x) {
      offset.x = viewBounds_.min.x - lo.x;
    } else if (hi.x < viewBounds_.max.x) {
      offset.x = viewBounds_.max.x - hi.x;
    }
  }
  if (vertical) {
    lo.y += delta.y;
    hi.y += delta.y;
    if (hi.y < viewBounds_.max.y) {
      offset.y = viewBounds_.max.y - hi.y;
    } else if (lo.y > viewBounds_.min.y) {
      offset.y = viewBounds_.min.y - lo.y;
    }
  }
  return offset;
}

void ScrollRect::SetContentAnchoredPosition(glm::vec2 position) {
  RectTransform* c = content.Get();
  if (!c) return;
  const glm::vec2 current = c->anchoredPosition();
  // An axis that is switched off keeps its present value, whatever the caller worked out for it.
  if (!horizontal) position.x = current.x;
  if (!vertical) position.y = current.y;
  if (position != current) {
    c->SetAnchoredPosition(position);
    UpdateBounds();
  }
}

glm::vec2 ScrollRect::normalizedPosition() {
  UpdateBounds();
  glm::vec2 out(0.f);
  for (int a = 0; a < 2; ++a) {
    const float hidden = contentBounds_.size()[a] - viewBounds_.size()[a];
    if (hidden <= 1e-4f) {
      // With nothing hidden the division would be by zero or nearly so, hence only 0 or 1 comes
      // out.
      out[a] = viewBounds_.min[a] > contentBounds_.min[a] + 1e-4f ? 1.f : 0.f;
    } else {
      out[a] = (viewBounds_.min[a] - contentBounds_.min[a]) / hidden;
    }
  }
  return out;
}

void ScrollRect::SetNormalizedPosition(glm::vec2 value) {
  SetNormalizedPosition(value.x, 0);
  SetNormalizedPosition(value.y, 1);
}

void ScrollRect::SetNormalizedPosition(float value, int axis) {
  RectTransform* c = content.Get();
  if (!c) return;
  UpdateBounds();
  const float hidden = contentBounds_.size()[axis] - viewBounds_.size()[axis];
  const float wantedMin = viewBounds_.min[axis] - value * hidden;
  glm::vec2 position = c->anchoredPosition();
  // Shifts the content by the gap between its wanted and present low edge. With 200 hidden, a view
  // starting at 0 and a value of 0.25, the wanted edge is -50. The value is not clamped, and axes
  // switched off for dragging move too.
  const float next = position[axis] + wantedMin - contentBounds_.min[axis];
  if (std::abs(position[axis] - next) > 0.01f) {
    position[axis] = next;
    c->SetAnchoredPosition(position);
    velocity_[axis] = 0;
    UpdateBounds();
  }
  ReportIfMoved();
}

void ScrollRect::ReportIfMoved() {
  const glm::vec2 n = normalizedPosition();
  // The first call only records a starting value, so listeners hear nothing until a later change.
  if (!reported_) {
    reported_ = true;
    lastReported_ = n;
    return;
  }
  if (glm::any(glm::greaterThan(glm::abs(n - lastReported_), glm::vec2(1e-5f)))) {
    // Stored before raising, so a listener that sets the position again does not get the same
    // value reported twice.
    lastReported_ = n;
    onValueChanged.Raise(n);
  }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity_ = glm::vec2(0.f); }

void ScrollRect::OnBeginDrag(PointerEventData& data) {
  RectTransform* view = viewRect();
  if (!view || !content) return;
  // From where the pointer went down, so the content stays under the finger despite the threshold.
  auto local = RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, data.pressPosition);
  if (!local) return;
  UpdateBounds();
  pointerStart_ = *local;
  contentStart_ = content->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& data) {
  RectTransform* view = viewRect();
  if (!dragging_ || !view || !content) return;
  auto local = RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, data.position);
  if (!local) return;
  UpdateBounds();
  // Computed from the start of the drag rather than added up per event, so corrections at the
  // edges do not build up.
  glm::vec2 position = contentStart_ + (*local - pointerStart_);
  const glm::vec2 offset = CalculateOffset(position - content->anchoredPosition());
  position += offset;
  if (movementType == ScrollMovementType::Elastic) {
    for (int a = 0; a < 2; ++a) {
      // The offset has already brought the content back to the edge; this lets it out again by the
      // damped distance. Clamped movement skips it and stops at the edge.
      if (offset[a] != 0) position[a] -= RubberDelta(offset[a], viewBounds_.size()[a]);
    }
  }
  SetContentAnchoredPosition(position);
}

// The velocity stays, so LateUpdate can carry the content on.
void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnDisable() {
  dragging_ = false;
  velocity_ = glm::vec2(0.f);
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content.Get();
  if (!c) return;
  UpdateBounds();
  const float dt = Time::unscaledDeltaTime();
  const glm::vec2 offset = CalculateOffset(glm::vec2(0.f));
  if (!dragging_ && dt > 0 && (offset != glm::vec2(0.f) || velocity_ != glm::vec2(0.f))) {
    glm::vec2 position = c->anchoredPosition();
    for (int a = 0; a < 2; ++a) {
      if (movementType == ScrollMovementType::Elastic && offset[a] != 0) {
        float speed = velocity_[a];
        position[a] = SmoothDamp(position[a], position[a] + offset[a], speed, elasticity, dt);
        velocity_[a] = std::abs(speed) < 1.f ? 0.f : speed;
      } else if (inertia) {
        // The power of `dt` makes the slowing independent of frame rate: at 0.135, a speed of 1000
        // falls to about 367 after half a second.
        velocity_[a] *= std::pow(decelerationRate, dt);
        if (std::abs(velocity_[a]) < 1.f) velocity_[a] = 0;
        position[a] += velocity_[a] * dt;
      } else {
        velocity_[a] = 0;
      }
    }
    // The bounds still describe the content before this step, so the step is passed as the delta.
    if (movementType == ScrollMovementType::Clamped) position += CalculateOffset(position - c->anchoredPosition());
    SetContentAnchoredPosition(position);
  }
  if (dragging_ && inertia && dt > 0) {
    const glm::vec2 measured = (c->anchoredPosition() - prevPosition_) / dt;
    // Blends towards the measured speed, by 20% at a `dt` of 0.02, so one uneven frame does not
    // decide the release speed. The cap prevents overshooting on frames longer than a tenth of a
    // second.
    velocity_ += (measured - velocity_) * std::min(1.f, dt * 10.f);
  }
  prevPosition_ = c->anchoredPosition();
  ReportIfMoved();
}

}  // namespace tl
