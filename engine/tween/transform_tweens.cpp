/*
 * Builds ready-linked tweens for a transform. Each builder wraps a getter and a setter in lambdas,
 * hands them to the Tweens factory and passes the result through LinkToComponent, which sets the
 * target DOKill searches for and the lifetime token. The lambdas hold a raw Transform pointer, so
 * that link matters: a node checks it before applying values and dies once the token has expired.
 * The transform must not be null.
 */
#include "engine/tween/transform_tweens.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/transform.hpp"

namespace tl {

namespace {

// World placement and Euler angles are computed, so they go through the transform's accessors.
Tween Vec3To(Transform* t, glm::vec3 (Transform::*get)() const, void (Transform::*set)(const glm::vec3&),
             const glm::vec3& end, float seconds) {
  // The member pointers are called each time the tween reads or writes, so nothing is read from
  // the transform here.
  Tween tween = Tweens::To([t, get] { return (t->*get)(); }, [t, set](const glm::vec3& v) { (t->*set)(v); }, end,
                           seconds);
  return LinkToComponent(tween, t);
}

}  // namespace

Tween DOMove(Transform* t, const glm::vec3& end, float seconds) {
  return Vec3To(t, &Transform::position, &Transform::SetPosition, end, seconds);
}

Tween DOLocalMove(Transform* t, const glm::vec3& end, float seconds) {
  Tween tween = Tweens::To([t] { return t->localPosition(); }, [t](const glm::vec3& v) { t->SetLocalPosition(v); },
                           end, seconds);
  return LinkToComponent(tween, t);
}

Tween DOScale(Transform* t, const glm::vec3& end, float seconds) {
  Tween tween = Tweens::To([t] { return t->localScale(); }, [t](const glm::vec3& v) { t->SetLocalScale(v); }, end,
                           seconds);
  return LinkToComponent(tween, t);
}

// One number fills all three axes: 2 becomes (2, 2, 2).
Tween DOScale(Transform* t, float end, float seconds) { return DOScale(t, glm::vec3{end}, seconds); }

Tween DORotate(Transform* t, const glm::vec3& eulerDegrees, float seconds) {
  return Vec3To(t, &Transform::eulerAngles, &Transform::SetEulerAngles, eulerDegrees, seconds);
}

Tween DOLocalRotate(Transform* t, const glm::vec3& eulerDegrees, float seconds) {
  return Vec3To(t, &Transform::localEulerAngles, &Transform::SetLocalEulerAngles, eulerDegrees, seconds);
}

Tween DOPunchScale(Transform* t, const glm::vec3& punch, float seconds, int vibrato, float elasticity) {
  Tween tween = Tweens::Punch([t] { return t->localScale(); }, [t](const glm::vec3& v) { t->SetLocalScale(v); },
                              punch, seconds, vibrato, elasticity);
  return LinkToComponent(tween, t);
}

Tween DOPunchPosition(Transform* t, const glm::vec3& punch, float seconds, int vibrato, float elasticity) {
  Tween tween = Tweens::Punch([t] { return t->localPosition(); },
                              [t](const glm::vec3& v) { t->SetLocalPosition(v); }, punch, seconds, vibrato, elasticity);
  return LinkToComponent(tween, t);
}

Tween DOShakePosition(Transform* t, float seconds, const glm::vec3& strength, int vibrato, float randomness,
                      bool fadeOut) {
  // Random::value goes in as a callable, so the shake draws numbers when it needs them. Duration
  // comes before strength here, the reverse of the punches.
  Tween tween = Tweens::Shake([t] { return t->localPosition(); },
                              [t](const glm::vec3& v) { t->SetLocalPosition(v); }, seconds, strength,
                              [] { return Random::value(); }, vibrato, randomness, fadeOut);
  return LinkToComponent(tween, t);
}

int DOKill(Component* component, bool complete) {
  // TryCurrent rather than Current, which would create the engine's tween system or assert when
  // there is no manager.
  TweenManager* manager = TweenManager::TryCurrent();
  // Matches the address stored by LinkToComponent, which also converts to Component* first, so
  // both sides compare the same pointer. Items inside a sequence are passed over.
  return manager && component ? manager->Kill(component, complete) : 0;
}

}  // namespace tl
