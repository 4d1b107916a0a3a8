#include "game/level/spawnable_object_pufferfish.hpp"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/anim/animator.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/level/level_random.hpp"
#include "game/level/world_hooks.hpp"
#include "game/player/smooth_damp.hpp"

using Quillmere::AudioPooling::SoundType;

void SpawnableObjectPufferfish::Describe(tl::FieldSet<SpawnableObjectPufferfish>& f) {
  DescribeBoss(f);
  f.Ref("indicator", &SpawnableObjectPufferfish::indicator)
      .Ref("pufferAnim", &SpawnableObjectPufferfish::pufferAnim)
      .Field("fishSpeed", &SpawnableObjectPufferfish::fishSpeed);
}
TL_REGISTER_COMPONENT(SpawnableObjectPufferfish);

void SpawnableObjectPufferfish::Start() {
  SetDifficulty();
  yPos = LevelRandom::Get().Range(kLowestY, kHighestY);
  alertTimerMultiplier = 1.f;
  alertTime = 0.f;
}

void SpawnableObjectPufferfish::OnSpawnFrame() {
  // While the surfer is down (or the world waits on anything but this boss) the fish holds where it
  // is, as every boss does: otherwise it swims off unseen and ends its attack before the continue.
  const MovmentCaseType movement = Movement();
  if (movement != MovmentCaseType::MOVING && movement != MovmentCaseType::WAIT_FOR_BOSS) return;
  Blink(alertTime, alertTimerMultiplier, indicator.Get());
  if (!isBossReachedPosition) {
    isBossReachedPosition = true;
    WorldHooks::PlaySound(SoundType::PufferFish);
  }
  tl::Transform* body = GetBossParentTrans();
  if (!body) return;
  glm::vec3 p = body->position();
  const float d = static_cast<float>(Direction());
  const glm::vec3 stop = GetStopPosition();
  // Its random height can keep the fish farther than the scare distance from the stop point all the
  // way past it (or one frame's swim can step over a narrow window): reaching the stop point's X
  // scares it as well, so the attack always comes and the world is always let go.
  const bool reachedStop = (p.x - stop.x) * d <= 0.f;
  if (glm::distance(stop, p) <= kScareDistance || (!isPufferScared && reachedStop)) {
    if (!isPlaying) {
      isPlaying = true;
      WorldHooks::PlaySound(SoundType::PufferFishAttack);
    }
    isPufferScared = true;
    alertTimerMultiplier = 2.f;
    const tl::Transform* player = Player();
    distance = player ? player->position().y - p.y : 0.f;
    if (tl::Animator* a = pufferAnim ? pufferAnim->GetComponent<tl::Animator>() : nullptr) a->SetTrigger("PufferJump");
  }
  // A negative step moves away from the target: toward the surfer and past it.
  p.x = SmoothDamp::MoveTowards(p.x, kSwimTowardX, fishSpeed * tl::Time::deltaTime() * -d);
  p.y = yPos;
  body->SetPosition(p);
  const glm::vec3 pivot = PivotPosition();
  if (isPufferScared && glm::distance(glm::vec2(p), glm::vec2(pivot)) >= kPassedDistance) SetBossStatus(false);
}
