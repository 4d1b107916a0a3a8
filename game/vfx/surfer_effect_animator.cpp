/*
 * Matches an effect's role text to a surfer animator slot and binds the effect's own animator
 * there. The work happens once, in Start, and needs an animator on the same object and a state
 * machine already on the hub; otherwise it logs a warning and binds nothing.
 */
#include "game/vfx/surfer_effect_animator.hpp"

#include <array>
#include <utility>

#include "engine/anim/animator.hpp"
#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/frame/game_manager.hpp"
#include "game/player/player_state_machine.hpp"

namespace {
// The names must match the role text exactly, including case: "Shield" binds, "shield" ends in the
// warning after the loop.
constexpr std::array<std::pair<const char*, SurferAnim>, 7> kRoles{{{"KnockDown", SurferAnim::KnockDown},
                                                                    {"Shield", SurferAnim::Shield},
                                                                    {"SideWave", SurferAnim::SideWave},
                                                                    {"Chasing", SurferAnim::Chasing},
                                                                    {"ShockIdle", SurferAnim::ShockIdle},
                                                                    {"ShockAttack", SurferAnim::ShockAttack},
                                                                    {"CharShock", SurferAnim::CharShock}}};
}  // namespace

void SurferEffectAnimator::Describe(tl::FieldSet<SurferEffectAnimator>& f) {
  f.Field("role", &SurferEffectAnimator::role);
}
TL_REGISTER_COMPONENT(SurferEffectAnimator);

void SurferEffectAnimator::Start() {
  auto* animator = GetComponent<tl::Animator>();
  GameManager* hub = GameManager::instance;
  auto* surfer = hub ? dynamic_cast<PlayerStateMachine*>(hub->playerStateMachine.Get()) : nullptr;
  if (!animator || !surfer) {
    // When both are missing, the message names the missing animator.
    tl::Log::Warn("the effect \"", gameObject()->name(), "\" has ", animator ? "no surfer to animate for" : "no animator");
    return;
  }
  for (const auto& [name, which] : kRoles) {
    if (role != name) continue;
    // Set before the binding, so the state machine never receives an animator that would lose its
    // parameters when hidden.
    animator->keepAnimatorStateOnDisable = true;
    surfer->BindSceneAnimator(which, animator);
    return;
  }
  tl::Log::Warn("the effect \"", gameObject()->name(), "\" names no surfer animator: \"", role, "\"");
}
