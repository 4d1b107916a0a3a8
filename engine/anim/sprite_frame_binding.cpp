/*
 * Keeps the heaviest sprite key offered between BeginSample and EndSample; without a positive
 * weight setSprite_ is not called, so nothing is replaced.
 */
#include "engine/anim/sprite_frame_binding.hpp"

namespace tl {

void SpriteFrameBinding::BeginSample() {
  any_ = false;
  bestWeight_ = 0.f;
}

void SpriteFrameBinding::Offer(const std::string& spriteKey, float weight) {
  if (weight <= 0.f) return;
  if (!any_ || weight >= bestWeight_) {
    best_ = spriteKey;
    bestWeight_ = weight;
    any_ = true;
  }
}

void SpriteFrameBinding::EndSample() {
  if (any_ && setSprite_) setSprite_(best_);
}

}  // namespace tl
