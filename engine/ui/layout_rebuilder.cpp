/*
 * Lays out a subtree by listing its active objects once and walking that list for each axis,
 * backwards to compute sizes and forwards to place. On request it also records which parts took
 * part, a digest of their fields and the resulting positions, so that a caller can tell later
 * whether anything changed.
 */
#include "engine/ui/layout_rebuilder.hpp"

#include <vector>

#include "engine/ui/layout_element_interfaces.hpp"
#include "engine/ui/rect_transform.hpp"

namespace tl {

namespace {
// Lists parents before their children; an inactive object cuts off its whole subtree.
void Collect(Transform* t, std::vector<GameObject*>& out) {
  if (!t->gameObject()->activeInHierarchy()) return;
  out.push_back(t->gameObject());
  for (Transform* child : t->children()) Collect(child, out);
}

template <class I, class Fn>
void ForEachLive(GameObject* go, Fn&& fn) {
  for (auto& c : go->components()) {
    if (!c->isActiveAndEnabled() || c->IsDestroying()) continue;
    if (auto* i = dynamic_cast<I*>(c.get())) fn(*i);
  }
}
}  // namespace

// The digest depends on order, so it is comparable just for the same lists. The stored raw
// pointers must still be alive.
std::uint64_t LayoutRebuilder::Parts::DigestNow() const {
  LayoutDigest d;
  for (const ILayoutElement* e : elements) d.Add(e->layoutInputs());
  for (const ILayoutController* c : controllers) d.Add(c->layoutInputs());
  return d.value();
}

// Compares positions exactly and does not look at sizes.
bool LayoutRebuilder::Parts::DrivenStayed() const {
  for (const auto& [rect, placed] : driven) {
    if (rect->anchoredPosition() != placed) return false;
  }
  return true;
}

void LayoutRebuilder::Rebuild(RectTransform& root, Parts* ran) {
  std::vector<GameObject*> objects;
  Collect(&root, objects);
  bool any = false;
  for (GameObject* go : objects) {
    ForEachLive<ILayoutController>(go, [&](ILayoutController&) { any = true; });
    if (any) break;
  }
  if (ran) {
    *ran = {};
    ran->digest = ran->DigestNow();  // with no parts, what a later look finds too
  }
  // Without a live controller nothing would be placed, so the size pass is skipped and the
  // recorded lists stay empty.
  if (!any) return;
  if (ran) {
    for (GameObject* go : objects) {
      ForEachLive<ILayoutElement>(go, [ran](ILayoutElement& e) { ran->elements.push_back(&e); });
      ForEachLive<ILayoutController>(go, [ran](ILayoutController& c) { ran->controllers.push_back(&c); });
    }
  }
  // The horizontal axis is finished, placement included, before vertical sizes are computed, so a
  // height can depend on the final width.
  for (int axis = 0; axis < 2; ++axis) {
    // Reversing the list root, A, A1, B gives B, A1, A, root: each child is sized before the
    // parent that sums it up.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
      ForEachLive<ILayoutElement>(*it, [axis](ILayoutElement& e) { e.CalculateLayoutInput(axis); });
    }
    for (GameObject* go : objects) {
      ForEachLive<ILayoutSelfController>(go, [axis](ILayoutSelfController& c) { c.SetLayout(axis); });
      ForEachLive<ILayoutController>(go, [axis](ILayoutController& c) {
        // Self controllers also match ILayoutController and have just run, so they are left out
        // here.
        if (!dynamic_cast<ILayoutSelfController*>(&c)) c.SetLayout(axis);
      });
    }
  }
  if (ran) {
    ran->digest = ran->DigestNow();
    // A controller places its own rectangle (fitters) or its children's (groups): these are the
    // places a later layout would put back if something moved them.
    for (GameObject* go : objects) {
      bool controls = false, self = false;
      ForEachLive<ILayoutController>(go, [&](ILayoutController& c) {
        controls = true;
        self = self || dynamic_cast<ILayoutSelfController*>(&c) != nullptr;
      });
      if (!controls) continue;
      Transform* t = go->transform();
      // Positions are read after both axes are done. A rectangle with its own fitter inside a
      // group is listed twice, with the same final position.
      if (RectTransform* rt = self ? t->AsRectTransform() : nullptr) ran->driven.emplace_back(rt, rt->anchoredPosition());
      for (Transform* child : t->children()) {
        RectTransform* rt = child->AsRectTransform();
        if (rt && child->gameObject()->activeInHierarchy()) ran->driven.emplace_back(rt, rt->anchoredPosition());
      }
    }
  }
}

}  // namespace tl
