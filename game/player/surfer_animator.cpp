/*
 * Forwards parameter changes and state queries to an engine animator. The reference is looked up
 * on each call, so a missing animator turns setters into no-ops and queries into neutral answers.
 */
#include "game/player/surfer_animator.hpp"

#include "engine/anim/animator.hpp"

AnimatorParams::AnimatorParams(tl::Animator* animator) : animator_(animator) {}

// Later calls go to the new animator; parameters set on the previous one are not copied over.
void AnimatorParams::Bind(tl::Animator* animator) { animator_ = animator; }

void AnimatorParams::SetTrigger(const std::string& name) {
  if (tl::Animator* a = animator_.Get()) a->SetTrigger(name);
}

void AnimatorParams::ResetTrigger(const std::string& name) {
  if (tl::Animator* a = animator_.Get()) a->ResetTrigger(name);
}

void AnimatorParams::SetBool(const std::string& name, bool value) {
  if (tl::Animator* a = animator_.Get()) a->SetBool(name, value);
}

void AnimatorParams::SetInteger(const std::string& name, int value) {
  if (tl::Animator* a = animator_.Get()) a->SetInteger(name, value);
}

// A missing animator counts as not in transition, so a caller waiting for a transition to end is
// not held up.
bool AnimatorParams::IsInTransition(int layer) const {
  tl::Animator* a = animator_.Get();
  return a && a->IsInTransition(layer);
}

// Returns 0 without an animator, which reads as an animation that has not advanced; a wait for 1
// would not finish.
float AnimatorParams::NormalizedTime(int layer) const {
  tl::Animator* a = animator_.Get();
  return a ? a->GetCurrentAnimatorStateInfo(layer).normalizedTime : 0.f;
}

bool AnimatorParams::IsInState(int layer, const std::string& state) const {
  tl::Animator* a = animator_.Get();
  return a && a->GetCurrentAnimatorStateInfo(layer).IsName(state);
}
