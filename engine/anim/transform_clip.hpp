#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/anim/animation_clip.hpp"
#include "engine/core/ref.hpp"

namespace tl {

class Transform;

/// Where transform clips write: the animated object's own tilt and scale. The weighted samples of a
/// frame are averaged, then written on top of the placement the object had when first animated.
class TransformBinding : public AnimationBinding {
 public:
  explicit TransformBinding(Transform& target);

  void BeginSample() override;
  void EndSample() override;
  /// A sampled tilt (degrees about the view axis) and scale (factors of the rest scale) with its weight.
  void Offer(float angle, glm::vec2 scale, float weight);

 private:
  Ref<Transform> target_;
  bool rested_ = false;
  float restAngle_ = 0.f;
  glm::vec2 restScale_{1.f};
  float angle_ = 0.f, weight_ = 0.f;
  glm::vec2 scale_{0.f};
};

/// A clip of its object's own tilt and scale, keyed in time and interpolated linearly: the small
/// motions of a sprite or a UI image (a wobble, a bounce) that have no skeleton.
class TransformClip : public AnimationClip {
 public:
  struct Key {
    float time = 0.f;           // s
    float angle = 0.f;          // degrees about the view axis
    glm::vec2 scale{1.f, 1.f};  // factors of the rest scale
  };

  TransformClip(std::string name, std::vector<Key> keys, bool loop);

  /// Reads {"name", "loop", "keys": [{"time", "angle", "scale": [x, y]}], "events": [...]}, keys in
  /// ascending time; null on malformed input, with the reason in `error`.
  static std::shared_ptr<TransformClip> FromJson(std::string_view text, std::string* error = nullptr);

  float length() const override;
  /// The interpolated key at `time` (s).
  Key At(float time) const;
  void Sample(float time, float weight, AnimationBinding& binding) const override;

 private:
  std::vector<Key> keys_;
};

}  // namespace tl
