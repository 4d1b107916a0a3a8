#include "game/level/obstacle_wobble_effect.hpp"

#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/tween/transform_tweens.hpp"
#include "engine/tween/tweens.hpp"

TL_REGISTER_COMPONENT(ObstacleWobbleEffect);

void ObstacleWobbleEffect::OnEnable() {
  tl::Transform* t = transform();
  t->SetLocalEulerAngles({0.f, 0.f, kTiltDegrees});
  // The swing's far end is the rotation's quaternion Z less the tilt: a tilt of about −1.98 degrees.
  const float farTilt = t->localRotation().z - kTiltDegrees;
  glm::vec3 up = t->localPosition();
  up.y += kBob;
  sq = tl::Tweens::NewSequence();
  sq.Append(tl::DOLocalRotate(t, {0.f, 0.f, farTilt}, kHalfSwing))
      .Join(tl::DOLocalMove(t, up, kHalfSwing))
      .SetLoops(-1, tl::LoopType::Yoyo)
      .SetLink(gameObject()->LifeToken());
}

void ObstacleWobbleEffect::OnDisable() { sq.Kill(); }
