/*
 * Plays the popup that follows a stunt and adds the stunt's points to the run. Awake registers the
 * component with the GameManager as its score popup, and calls arrive through ShowStuntScore. Each
 * call kills the animation still running, puts the labels back to their starting pose and builds a
 * new sequence, which resets the labels again and hides the popup when it completes.
 */
#include "game/level/score_effects_animator.hpp"

#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/tween/sequence.hpp"
#include "engine/tween/transform_tweens.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_tweens.hpp"
#include "game/frame/game_manager.hpp"

void ScoreEffectsAnimator::Describe(tl::FieldSet<ScoreEffectsAnimator>& f) {
  f.Ref("popup", &ScoreEffectsAnimator::popup)
      .Ref("stuntNameTrans", &ScoreEffectsAnimator::stuntNameTrans)
      .Ref("stuntScoreTrans", &ScoreEffectsAnimator::stuntScoreTrans)
      .Ref("targetTrans", &ScoreEffectsAnimator::targetTrans);
}
TL_REGISTER_COMPONENT(ScoreEffectsAnimator);

void ScoreEffectsAnimator::Awake() {
  if (tl::Transform* t = stuntNameTrans.Get()) nameText_ = t->gameObject()->GetComponentInChildren<tl::Text>(true);
  if (tl::Transform* t = stuntScoreTrans.Get()) scoreText_ = t->gameObject()->GetComponentInChildren<tl::Text>(true);
  if (GameManager* hub = GameManager::instance) hub->scorePopup.Set(this, this);
}

void ScoreEffectsAnimator::OnDestroy() {
  // Clears the slot if it still holds this popup, so one registered later by another instance is
  // kept.
  if (GameManager* hub = GameManager::instance; hub && hub->scorePopup.Get() == this) hub->scorePopup.Clear();
  tl::Tweens::Kill(this);
}

void ScoreEffectsAnimator::OnDisable() { tl::Tweens::Kill(this); }

// Restores what the sequence changes: position, scale and the colour whose alpha the fades lower.
void ScoreEffectsAnimator::ResetLabels() {
  tl::Transform* name = stuntNameTrans.Get();
  tl::Transform* score = stuntScoreTrans.Get();
  if (name) {
    name->SetLocalPosition({0.f, 0.f, 0.f});
    name->SetLocalScale({0.1f, 0.1f, 0.f});
  }
  if (score) {
    score->SetLocalPosition({0.f, -0.06f, 0.f});
    score->SetLocalScale({0.1f, 0.1f, 0.f});
  }
  for (tl::Text* text : {nameText_.Get(), scoreText_.Get()}) {
    if (text) text->color = tl::Color::White();
  }
}

void ScoreEffectsAnimator::ScoreAnimation(const std::string& stuntName, int stuntScore) {
  // The points are added before the label checks, so a missing label costs the animation but not
  // the score.
  if (GameManager* hub = GameManager::instance) hub->SetInGameScore(hub->InGameScore() + static_cast<float>(stuntScore));
  tl::Transform* name = stuntNameTrans.Get();
  tl::Transform* score = stuntScoreTrans.Get();
  if (!name || !score) return;
  // Has to come before ResetLabels, or the old tweens could go on moving the labels after the
  // reset.
  tl::Tweens::Kill(this);
  ResetLabels();
  if (tl::GameObject* p = popup.Get()) p->SetActive(true);
  if (tl::Text* t = nameText_.Get()) t->text = stuntName;
  if (tl::Text* t = scoreText_.Get()) t->text = "+" + std::to_string(stuntScore);
  // A stunt worth 0 shows its name without a "+0" beside it.
  score->gameObject()->SetActive(stuntScore != 0);
  // Read after the reset; with no target set, the score flies to its own starting point.
  const glm::vec3 target = targetTrans ? targetTrans->position() : score->position();
  tl::Ref<ScoreEffectsAnimator> self(this);
  auto seq = tl::Tweens::NewSequence();
  // Both labels first grow from 0.1 to 0.5 while rising. The name then climbs on from 1.6 to 2.5
  // in local space, while the score, after its 0.8 s delay, moves in world space because its
  // target is a world position.
  seq.Append(tl::DOScale(name, 0.5f, 0.3f))
      .Join(tl::DOScale(score, 0.5f, 0.3f))
      .Join(tl::DOLocalMove(name, {0.f, 1.6f, 0.f}, 0.3f).SetEase(tl::Ease::OutBack))
      .Join(tl::DOLocalMove(score, {0.f, 1.2f, 0.f}, 0.3f).SetEase(tl::Ease::OutBack))
      .Append(tl::DOMove(score, target, 0.8f).SetDelay(0.8f).SetEase(tl::Ease::InBack))
      .Join(tl::DOLocalMove(name, {0.f, 2.5f, 0.f}, 1.f).SetEase(tl::Ease::OutBack))
      .Join(tl::DOScale(name, 1.3f, 0.3f));
  if (tl::Text* t = nameText_.Get()) seq.Join(tl::DOFade(t, 0.f, 0.8f).SetEase(tl::Ease::OutBack));
  if (tl::Text* t = scoreText_.Get()) seq.Join(tl::DOFade(t, 0.f, 1.f));
  seq.OnComplete([self] {
       if (!self) return;
       self->ResetLabels();
       if (tl::GameObject* p = self->popup.Get()) p->SetActive(false);
     })
      .SetTarget(this)
      .SetLink(LifeToken());
}
