/*
 * Answers clipping and visibility questions about an object by scanning its components, so a
 * disabled mask has no effect.
 */
#include "engine/ui/mask.hpp"

#include "engine/ui/rect_mask_2d.hpp"

namespace tl {

TL_REGISTER_COMPONENT(Mask);

void Mask::Describe(FieldSet<Mask>& f) { f.Field("showMaskGraphic", &Mask::showMaskGraphic); }

bool Mask::ClipsChildren(const GameObject& object) {
  for (auto& c : object.components()) {
    if (!c->isActiveAndEnabled() || c->IsDestroying()) continue;
    if (dynamic_cast<const Mask*>(c.get()) || dynamic_cast<const RectMask2D*>(c.get())) return true;
  }
  return false;
}

bool Mask::HidesGraphicOf(const GameObject& object) {
  for (Mask* m : object.GetComponents<Mask>()) {
    // One live mask with its graphic off is enough, even beside another that shows it; RectMask2D
    // has no say here.
    if (m->isActiveAndEnabled() && !m->showMaskGraphic) return true;
  }
  return false;
}

}  // namespace tl
