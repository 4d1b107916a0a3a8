/*
 * Moves the object vertically at a speed proportional to its distance from the target's height
 * less the offset. Two factors multiply: with the defaults it covers 2 × 0.25, or half the gap,
 * per second.
 */
#include "game/player/bounds_to_camera_follow.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"

void BoundsToCameraFollow::Describe(tl::FieldSet<BoundsToCameraFollow>& f) {
  f.Ref("target", &BoundsToCameraFollow::target)
      .Field("offset", &BoundsToCameraFollow::offset)
      .Field("interpSpeed", &BoundsToCameraFollow::interpSpeed)
      .Field("LerpSpeed", &BoundsToCameraFollow::LerpSpeed);
}
TL_REGISTER_COMPONENT(BoundsToCameraFollow);

void BoundsToCameraFollow::Start() { targetPos = transform()->position() + offset; }

void BoundsToCameraFollow::Update() {
  tl::GameObject* followed = target.Get();
  if (!followed) return;
  const glm::vec3 own = transform()->position();
  const float gap = followed->transform()->position().y - (own.y + offset.y);
  interpVelocity = std::abs(gap) * interpSpeed;
  const float sign = gap > 0.f ? 1.f : gap < 0.f ? -1.f : 0.f;
  // For a gap of 4 and a frame of 0.02 s, the speed is 8 and this step 0.16, of which the next
  // line applies a quarter, 0.04.
  targetPos = own + glm::vec3(0.f, sign, 0.f) * interpVelocity * tl::Time::deltaTime();
  const float y = own.y + (targetPos.y - own.y) * std::clamp(LerpSpeed, 0.f, 1.f);
  transform()->SetPosition({own.x, y, own.z});
}
