/*
 * Builds the nodes of the non-template tweens and gives each to the current manager before
 * returning a handle to it. Punch and Shake pack their arguments into a def, whose type picks the
 * VibrationTween constructor, and finish in Adopt as To and From do. A sequence adds its node
 * directly because it returns a different handle type.
 */
#include "engine/tween/tweens.hpp"

namespace tl {

Tween Tweens::Adopt(const std::shared_ptr<TweenNode>& node) {
  TweenManager::Current().Add(node);
  return Tween(node);
}

Tween Tweens::Punch(std::function<glm::vec3()> getter, std::function<void(const glm::vec3&)> setter,
                    const glm::vec3& punch, float seconds, int vibrato, float elasticity) {
  VibrationTween::PunchDef def;
  def.punch = punch;
  def.vibrato = vibrato;
  def.elasticity = elasticity;
  return Adopt(std::make_shared<VibrationTween>(std::move(getter), std::move(setter), seconds, def));
}

Tween Tweens::Shake(std::function<glm::vec3()> getter, std::function<void(const glm::vec3&)> setter, float seconds,
                    const glm::vec3& strength, std::function<float()> random01, int vibrato, float randomness,
                    bool fadeOut) {
  VibrationTween::ShakeDef def;
  def.strength = strength;
  def.vibrato = vibrato;
  def.randomness = randomness;
  def.fadeOut = fadeOut;
  def.random01 = std::move(random01);
  return Adopt(std::make_shared<VibrationTween>(std::move(getter), std::move(setter), seconds, std::move(def)));
}

Sequence Tweens::NewSequence() {
  auto node = std::make_shared<SequenceNode>();
  TweenManager::Current().Add(node);
  // The handle holds the node weakly, so it does not keep the sequence alive.
  return Sequence(std::weak_ptr<SequenceNode>(node));
}

int Tweens::Kill(const void* target, bool complete) { return TweenManager::Current().Kill(target, complete); }

}  // namespace tl
