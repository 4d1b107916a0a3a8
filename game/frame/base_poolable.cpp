/*
 * Records a pooled object's scale and restores its starting placement on reset; InitOnPool has to
 * run before ResetOnPool, or the scale becomes 1.
 */
#include "game/frame/base_poolable.hpp"

#include "engine/core/transform.hpp"

void BasePoolable::Awake() { myTrans = transform(); }

void BasePoolable::InitOnPool() { localScale = transform()->localScale(); }

void BasePoolable::ResetOnPool() {
  gameObject()->SetActive(true);
  tl::Transform* t = transform();
  t->SetLocalScale(localScale);
  t->SetLocalPosition(glm::vec3(0.f));
  t->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
}

void BasePoolable::Finish() {
  if (Finished.HasListeners()) Finished.Raise(this);
}
