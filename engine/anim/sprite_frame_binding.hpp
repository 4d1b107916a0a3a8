#pragma once
#include <functional>
#include <string>

#include "engine/anim/animation_clip.hpp"

namespace tl {

/// Where sprite-frame clips write: frames cannot blend, so of one frame's samples the heaviest
/// wins (a later layer on a tie) and is handed to `setSprite` when sampling ends.
class SpriteFrameBinding : public AnimationBinding {
 public:
  explicit SpriteFrameBinding(std::function<void(const std::string& spriteKey)> setSprite)
      : setSprite_(std::move(setSprite)) {}

  void BeginSample() override;
  void EndSample() override;
  /// A sampled frame with its weight.
  void Offer(const std::string& spriteKey, float weight);

 private:
  std::function<void(const std::string&)> setSprite_;
  std::string best_;
  float bestWeight_ = 0.f;
  bool any_ = false;
};

}  // namespace tl
