/*
 * Runs the jet ski's part of the intro with tweens on single axes of its local position. Start
 * begins an endless up-and-down bob and a rope sway, mirrors the riders and the splash to the
 * run's direction, then starts the Leave routine, which waits, hides the rope and slides the craft
 * away along x. The bob and the departure can overlap because they write different axes, and
 * OnDestroy ends them by the targets they were given.
 */
#include "game/player/intro_jetski.hpp"

#include "engine/anim/animator.hpp"
#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/tween/transform_tweens.hpp"
#include "engine/tween/tweens.hpp"
#include "game/frame/game_manager.hpp"

void IntroJetski::Describe(tl::FieldSet<IntroJetski>& f) {
  f.Ref("rope", &IntroJetski::rope)
      .Ref("jetskiSplash", &IntroJetski::jetskiSplash)
      .Ref("jetskiCharacterAnimMale", &IntroJetski::jetskiCharacterAnimMale)
      .Ref("jetskiCharacterAnimFemale", &IntroJetski::jetskiCharacterAnimFemale)
      .Field("ease", &IntroJetski::ease);
}
TL_REGISTER_COMPONENT(IntroJetski);

namespace {
/// One axis of the local position, so the bob and the departure do not fight over the other.
tl::Tween LocalAxis(tl::Transform* t, int axis, float end, float seconds) {
  tl::Ref<tl::Transform> ref(t);
  return tl::Tweens::To([ref, axis] { return ref ? ref->localPosition()[axis] : 0.f; },
                        [ref, axis](float v) {
                          if (!ref) return;
                          glm::vec3 p = ref->localPosition();
                          p[axis] = v;
                          ref->SetLocalPosition(p);
                        },
                        end, seconds);
}
}  // namespace

void IntroJetski::Start() {
  tl::Transform* self = transform();
  LocalAxis(self, 1, kBobY, kBobSeconds)
      .SetLoops(-1, tl::LoopType::Yoyo)
      .SetEase(tl::Ease::Linear)
      .SetTarget(self)
      .SetLink(LifeToken());
  if (tl::Transform* r = rope.Get()) {
    tl::DOLocalRotate(r, {-1.f, 0.f, 0.f}, kBobSeconds)
        .SetLoops(-1, tl::LoopType::Yoyo)
        .SetEase(tl::Ease::Linear)
        .SetTarget(r)
        .SetLink(LifeToken());
  }
  const int d = GameManager::instance ? GameManager::instance->playerDirection : 1;
  for (auto* anim : {jetskiCharacterAnimMale.Get(), jetskiCharacterAnimFemale.Get()}) {
    if (anim) anim->SetBool("Mirror", d < 0);
  }
  // For d = -1 the splash sits at x = -1.44; height and depth stay the same.
  if (tl::Transform* splash = jetskiSplash.Get()) splash->SetLocalPosition({d * 1.44f, -0.35f, -1.15f});
  StartRoutine(Leave());
}

tl::Routine IntroJetski::Leave() {
  co_await tl::WaitForSeconds{kLeaveAfter};
  if (tl::Transform* r = rope.Get()) r->gameObject()->SetActive(false);
  // The target is the component, not the transform the bob uses, so OnDestroy needs a separate
  // Kill for it. The bob carries on through the departure.
  LocalAxis(transform(), 0, kLeaveX, kLeaveSeconds).SetEase(ease).SetTarget(this).SetLink(LifeToken());
}

void IntroJetski::OnDestroy() {
  tl::Tweens::Kill(transform());
  tl::Tweens::Kill(this);
  if (tl::Transform* r = rope.Get()) tl::Tweens::Kill(r);
}
