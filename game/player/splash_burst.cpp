/*
 * Shows a splash sprite that grows and fades each time a known trigger arrives. Start hides the
 * sprite and registers this component as the surfer's splash animator, so later triggers reach
 * SetTrigger. That picks a size and calls Burst, which places the sprite and starts two tweens of
 * equal length.
 */
#include "game/player/splash_burst.hpp"

#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/tween/tweens.hpp"
#include "game/frame/game_manager.hpp"
#include "game/player/player_state_machine.hpp"

void SplashBurst::Describe(tl::FieldSet<SplashBurst>& f) {
  f.Field("highScale", &SplashBurst::highScale)
      .Field("mediumScale", &SplashBurst::mediumScale)
      .Field("exitScale", &SplashBurst::exitScale)
      .Field("feetBelow", &SplashBurst::feetBelow);
}
TL_REGISTER_COMPONENT(SplashBurst);

void SplashBurst::Start() {
  if (auto* sprite = GetComponent<tl::SpriteRenderer>()) sprite->color.a = 0.f;
  GameManager* hub = GameManager::instance;
  if (auto* surfer = hub ? dynamic_cast<PlayerStateMachine*>(hub->playerStateMachine.Get()) : nullptr) {
    surfer->SetAnimator(SurferAnim::Splash, this);
  }
}

// Other trigger names are ignored.
void SplashBurst::SetTrigger(const std::string& name) {
  if (name == "EnterSplashHigh") {
    Burst(highScale);
  } else if (name == "EnterSplashMedium") {
    Burst(mediumScale);
  } else if (name == "ExitSplash") {
    Burst(exitScale);
  }
}

void SplashBurst::Burst(float scale) {
  auto* sprite = GetComponent<tl::SpriteRenderer>();
  GameManager* hub = GameManager::instance;
  ISurfer* surfer = hub ? hub->playerStateMachine.Get() : nullptr;
  // Without a sprite or a surfer to follow, the burst is skipped and a running one is left alone.
  if (!sprite || !surfer || !surfer->playerTransform()) return;
  const glm::vec3 at = surfer->playerTransform()->position();
  glm::vec3 p = transform()->position();
  // The position is taken once, so the spray doesn't follow the surfer afterwards; z is kept.
  transform()->SetPosition({at.x, at.y - feetBelow, p.z});
  // Tweens of an earlier burst must end first, or they would keep writing scale and alpha over the
  // new values.
  tl::Tweens::Kill(this);
  transform()->SetLocalScale(glm::vec3(scale * 0.4f, scale * 0.4f, 1.f));
  sprite->color.a = 1.f;
  tl::Ref<tl::SpriteRenderer> ref(sprite);
  tl::Ref<tl::Transform> t(transform());
  // Growth starts at 40% of the final size: a scale of 1.3 goes from 0.52 to 1.3. The references
  // are tested at each use because the objects may be gone by then.
  tl::Tweens::To([t] { return t ? t->localScale().x : 0.f; },
                 [t](float s) {
                   if (t) t->SetLocalScale({s, s, 1.f});
                 },
                 scale, kSeconds)
      .SetTarget(this)
      .SetLink(LifeToken());
  tl::Tweens::To([ref] { return ref ? ref->color.a : 0.f; },
                 [ref](float a) {
                   if (ref) ref->color.a = a;
                 },
                 0.f, kSeconds)
      .SetEase(tl::Ease::InQuad)
      .SetTarget(this)
      .SetLink(LifeToken());
}
