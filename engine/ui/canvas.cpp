/*
 * Fits a canvas to the screen, lays out its subtree, then draws it or finds the object under a
 * point. Layout records the state it ended in, and LayoutIfChanged compares against that record to
 * avoid repeating the work. Drawing and raycasting walk the hierarchy in the same parent-first
 * order and carry group settings down, so the last graphic hit is the one drawn on top.
 * RootCanvases lists the canvases to start from, since an outer canvas's walk already covers those
 * nested in it.
 */
#include "engine/ui/canvas.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/live_scan.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/layout_rebuilder.hpp"
#include "engine/ui/mask.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/rect_transform_utility.hpp"
#include "engine/ui/ui_render_system.hpp"

namespace tl {

TL_REGISTER_COMPONENT(Canvas);

void Canvas::Describe(FieldSet<Canvas>& f) {
  f.Field("scaleMode", &Canvas::scaleMode)
      .Field("scaleFactor", &Canvas::scaleFactor)
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("sortingOrder", &Canvas::sortingOrder);
}

void Canvas::Awake() {
  // Layout does nothing without a RectTransform, so a plain transform is replaced here.
  if (!rectTransform()) gameObject()->ReplaceTransform(std::make_unique<RectTransform>());
  Engine& engine = Engine::Current();
  engine.EnsureModule<EventSystem>();
  engine.EnsureModule<UiRenderSystem>();
}

RectTransform* Canvas::rectTransform() const { return transform()->AsRectTransform(); }

// Looks only at live canvases on ancestors, so a canvas below a disabled one still counts as a
// root.
bool Canvas::isRootCanvas() const {
  for (Transform* t = transform()->parent(); t; t = t->parent()) {
    for (Canvas* c : t->gameObject()->GetComponents<Canvas>()) {
      if (c->isActiveAndEnabled()) return false;
    }
  }
  return true;
}

float Canvas::ScaleFor(glm::vec2 screen) const {
  if (scaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.f;
  // log2 needs a positive ratio and Layout divides by the scale, so unusable sizes give 1.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.f;
  // Blending in log space makes a 2x wider and 2x narrower screen scale symmetrically.
  const float w = std::log2(screen.x / referenceResolution.x);
  const float h = std::log2(screen.y / referenceResolution.y);
  const float match = std::clamp(matchWidthOrHeight, 0.f, 1.f);
  // A 1600x600 screen on an 800x600 reference gives w = 1 and h = 0; a match of 0.5 then yields
  // 2^0.5, about 1.41.
  return std::exp2(w + (h - w) * match);
}

void Canvas::Layout() {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  const glm::vec2 screen = RectTransformUtility::ScreenSize();
  scale_ = ScaleFor(screen);
  rt->SetLocalScale({scale_, scale_, 1.f});
  // Each of these setters walks the whole tree; the tree is walked below anyway, so a setter runs
  // only when the screen changed.
  if (rt->pivot() != glm::vec2(0.5f)) rt->SetPivot({0.5f, 0.5f});
  // A 1600x1200 screen at scale 2 gets a size of 800x600 units, which the local scale turns back
  // into the full screen.
  if (rt->sizeDelta() != screen / scale_) rt->SetSizeDelta(screen / scale_);
  // With the pivot in the middle, placing it at the screen's centre makes the rectangle cover the
  // screen; z is kept.
  rt->SetPosition({screen.x * 0.5f, screen.y * 0.5f, rt->position().z});
  rt->SyncTree();
  LayoutRebuilder::Rebuild(*rt, &laidOut_.parts);
  // The rebuild may have changed rectangles, so the tree is synced again before the state is
  // recorded.
  rt->SyncTree();
  laidOut_.valid = true;
  laidOut_.screen = screen;
  laidOut_.scale = scale_;
  // The versions are read after layout's own writes; read earlier, those writes would look like a
  // later change and force another layout.
  laidOut_.live = Component::liveVersion();
  laidOut_.hierarchy = Transform::hierarchyVersion();
  laidOut_.shapes = RectTransform::shapeVersion();
}

bool Canvas::LayoutStillHolds(glm::vec2 screen) const {
  // The scale is computed afresh, so an edit to the scaling fields is noticed even on an unchanged
  // screen.
  if (!laidOut_.valid || laidOut_.screen != screen || laidOut_.scale != ScaleFor(screen)) return false;
  // These counters are compared first, so the digest is computed again only when they all match.
  if (laidOut_.live != Component::liveVersion() || laidOut_.hierarchy != Transform::hierarchyVersion()) return false;
  if (laidOut_.shapes != RectTransform::shapeVersion()) return false;
  // Layout never reads where a rectangle stands, only what it places: a rectangle moved elsewhere
  // (an animated crab, a pulsing button) leaves the layout as it was.
  return laidOut_.parts.DigestNow() == laidOut_.parts.digest && laidOut_.parts.DrivenStayed();
}

void Canvas::LayoutIfChanged() {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  // Takes in what moved through the plain transform (tweens) before judging.
  rt->SyncTree();
  if (!LayoutStillHolds(RectTransformUtility::ScreenSize())) Layout();
}

namespace {
/// The alpha and raycast permission of `go` given its parent's, by the live groups on it.
void ApplyGroups(const GameObject& go, float& alpha, bool& raycasts) {
  for (CanvasGroup* g : go.GetComponents<CanvasGroup>()) {
    if (!g->isActiveAndEnabled()) continue;
    const float a = std::clamp(g->alpha, 0.f, 1.f);
    // Such a group replaces what came from above: a parent at 0.5 and this group at 0.8 give 0.8,
    // not 0.4.
    if (g->ignoreParentGroups) {
      alpha = a;
      raycasts = g->blocksRaycasts;
    } else {
      alpha *= a;
      raycasts = raycasts && g->blocksRaycasts;
    }
  }
}

// `alpha` is passed by value, so a group's effect reaches the children but not the siblings. An
// inactive or dying object ends the walk for its whole subtree.
void DrawNode(Transform* t, Renderer& renderer, float alpha) {
  GameObject* go = t->gameObject();
  if (!go->activeInHierarchy() || go->IsDestroying()) return;
  bool unused = true;
  ApplyGroups(*go, alpha, unused);
  if (!Mask::HidesGraphicOf(*go)) {
    for (Graphic* g : go->GetComponents<Graphic>()) {
      if (g->isActiveAndEnabled()) g->Draw(renderer, alpha);
    }
  }
  // Read once, so that the push and the pop below stay paired. The clip starts after this object's
  // own graphics, which its mask therefore does not cut.
  const bool clips = Mask::ClipsChildren(*go);
  RectTransform* rt = t->AsRectTransform();
  if (clips && rt) renderer.PushClip(RectTransformUtility::ScreenRect(*rt));
  // Iterating over a copy keeps the loop valid if drawing changes the child list.
  for (Transform* child : std::vector<Transform*>(t->children())) DrawNode(child, renderer, alpha);
  if (clips && rt) renderer.PopClip();
}

// Each later hit overwrites `top`. The walk goes on below a group that blocks no raycasts, because
// a deeper group that ignores its parents can allow them again.
void RaycastNode(Transform* t, glm::vec2 screen, bool raycasts, GameObject*& top) {
  GameObject* go = t->gameObject();
  if (!go->activeInHierarchy() || go->IsDestroying()) return;
  float unused = 1;
  ApplyGroups(*go, unused, raycasts);
  if (raycasts) {
    for (Graphic* g : go->GetComponents<Graphic>()) {
      if (g->isActiveAndEnabled() && g->raycastTarget && g->Raycast(screen)) top = go;
    }
  }
  // Outside the clip the children cannot be hit, but this object's own graphics have already been
  // tested.
  if (Mask::ClipsChildren(*go)) {
    RectTransform* rt = t->AsRectTransform();
    if (rt && !RectTransformUtility::RectangleContainsScreenPoint(*rt, screen)) return;
  }
  for (Transform* child : t->children()) RaycastNode(child, screen, raycasts, top);
}
}  // namespace

// Starts at the canvas's own object with full alpha, so groups above it have no effect.
void Canvas::Draw(Renderer& renderer) { DrawNode(transform(), renderer, 1.f); }

GameObject* Canvas::Raycast(glm::vec2 screen) {
  GameObject* top = nullptr;
  RaycastNode(transform(), screen, true, top);
  return top;
}

std::vector<Canvas*> Canvas::RootCanvases() {
  Engine* engine = Engine::TryCurrent();
  if (!engine) return {};
  // Asked several times a frame (events, raycasts, drawing).
  static LiveScan<std::vector<Canvas*>> kept;
  // The stable sort below works on this local vector and leaves canvases of equal order as the
  // scan found them.
  std::vector<Canvas*> out = kept.Get(*engine, [](Engine& e) {
    std::vector<Canvas*> roots;
    for (Scene* scene : e.scenes().AllScenes()) {
      for (GameObject* go : scene->AllObjects()) {
        if (!go->activeInHierarchy() || go->IsDestroying()) continue;
        for (Canvas* c : go->GetComponents<Canvas>()) {
          if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
        }
      }
    }
    return roots;
  });
  // The sorting order is a plain field that may change at any time.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

}  // namespace tl
