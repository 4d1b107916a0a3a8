/*
 * Answers what the canvas groups on an object and its ancestors add up to. The three queries share
 * one upward walk and differ only in their visitor: the two permissions stop at the first group
 * that refuses, while the alpha multiplies every group reached. With no live group, the answers
 * are true, true and 1.
 */
#include "engine/ui/canvas_group.hpp"

#include <algorithm>

namespace tl {

TL_REGISTER_COMPONENT(CanvasGroup);

void CanvasGroup::Describe(FieldSet<CanvasGroup>& f) {
  f.Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

namespace {
/// Walks the live groups from `object` up; `visit` returns false to stop early.
template <class Fn>
void ForEachGroup(const GameObject& object, Fn&& visit) {
  for (const Transform* t = object.transform(); t; t = t->parent()) {
    bool stop = false;
    for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
      // A disabled group is passed over entirely, so its ignoreParentGroups does not end the walk.
      if (!g->isActiveAndEnabled()) continue;
      if (!visit(*g)) return;
      // The walk stops only after this object's remaining groups have been visited.
      stop = stop || g->ignoreParentGroups;
    }
    if (stop) return;
  }
}
}  // namespace

bool CanvasGroup::AllowsInteraction(const GameObject& object) {
  bool allowed = true;
  ForEachGroup(object, [&](const CanvasGroup& g) { return allowed = g.interactable; });
  return allowed;
}

bool CanvasGroup::AllowsRaycasts(const GameObject& object) {
  bool allowed = true;
  ForEachGroup(object, [&](const CanvasGroup& g) { return allowed = g.blocksRaycasts; });
  return allowed;
}

float CanvasGroup::AlphaOf(const GameObject& object) {
  float alpha = 1;
  ForEachGroup(object, [&](const CanvasGroup& g) {
    // Alphas of 0.5 here and 0.5 on the parent give 0.25.
    alpha *= std::clamp(g.alpha, 0.f, 1.f);
    return true;
  });
  return alpha;
}

}  // namespace tl
